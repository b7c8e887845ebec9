// Kind-neutral helpers and the mesh-time roles (Define, node volume, centre,
// det J check) dispatched by the kind code.
// The mesh reader rejects element lines of a code that kind_is_known denies.
#include "elements/element_kinds.h"
#include "model/model_store.h"

namespace kestrin {

// The 0 for an unlisted code is what kind_is_known tests, so a new kind is denied until it has a
// case here.
int kind_node_count(int type) {
    switch (type) {
    case kind_T3:
        return 3;
    case kind_Q4:
        return 4;
    case kind_T6:
        return 6;
    case kind_Q8:
        return 8;
    case kind_Q9:
        return 9;
    default:
        return 0;
    }
}

// An unlisted code gives 0 points, which makes the loop in element_min_det run zero times.
int kind_gauss_count(int type) {
    switch (type) {
    case kind_T3:
        return 1;
    case kind_Q4:
        return 4;
    case kind_T6:
        return 3;
    case kind_Q8:
        return 9;
    case kind_Q9:
        return 9;
    default:
        return 0;
    }
}

bool kind_is_known(int type) {
    return kind_node_count(type) > 0;
}

// The kind comes in as an argument, whereas the functions below take it from the stored element
// record, which must therefore hold its type before they are called. An unlisted code defines
// nothing.
void element_define(int e, int type, const int* nodes) {
    switch (type) {
    case kind_T3:
        T3_Define(e, nodes);
        break;
    case kind_Q4:
        Q4_Define(e, nodes);
        break;
    case kind_T6:
        T6_Define(e, nodes);
        break;
    case kind_Q8:
        Q8_Define(e, nodes);
        break;
    case kind_Q9:
        Q9_Define(e, nodes);
        break;
    default:
        break;
    }
}

double element_node_volume(int e, int k) {
    switch (model.elements[e].type) {
    case kind_T3:
        // T3_NodeVolume takes no node number, so nodes 1 to 3 share one value and the range of k,
        // counted from 1, has to be tested here.
        return k >= 1 && k <= 3 ? T3_NodeVolume(e) : 0.0;
    case kind_Q4:
        return Q4_NodeVolume(e, k);
    case kind_T6:
        return T6_NodeVolume(e, k);
    case kind_Q8:
        return Q8_NodeVolume(e, k);
    case kind_Q9:
        return Q9_NodeVolume(e, k);
    default:
        return 0.0;
    }
}

// Both outputs are set even for an unlisted kind, which yields the origin.
void element_centre(int e, double& r, double& z) {
    switch (model.elements[e].type) {
    case kind_T3:
        T3_GaussXY(e, r, z);
        return;
    case kind_Q4:
        Q4_Centre(e, r, z);
        return;
    case kind_T6:
        T6_Centre(e, r, z);
        return;
    case kind_Q8:
        Q8_Centre(e, r, z);
        return;
    case kind_Q9:
        Q9_Centre(e, r, z);
        return;
    default:
        r = 0.0;
        z = 0.0;
        return;
    }
}

namespace {
// The value returned by each B-matrix routine is used as the determinant at point g; T3 has a
// single point, so g is ignored there.
double point_det(int e, int type, int g) {
    switch (type) {
    case kind_T3:
        return T3_BMatrix(e);
    case kind_Q4:
        return Q4_BMatrix(e, g);
    case kind_T6:
        return T6_BMatrix(e, g);
    case kind_Q8:
        return Q8_BMatrix(e, g);
    case kind_Q9:
        return Q9_BMatrix(e, g);
    default:
        return 0.0;
    }
}
} // namespace

double element_min_det(int e) {
    const int type = model.elements[e].type;
    const int points = kind_gauss_count(type);
    double min_det = 0.0;
    for (int g = 0; g < points; ++g) {
        double det = point_det(e, type, g);
        // A non-finite determinant (coordinates out of range) counts as
        // degenerate, so a "> 0" check of the caller rejects it.
        if (!(det - det == 0.0)) det = 0.0;
        // The first point seeds the minimum, because comparing against the initial 0.0 would hide
        // positive values: 0.3, 0.2, 0.4 gives 0.2, not 0.
        if (g == 0 || det < min_det) min_det = det;
    }
    // Still 0.0 for an unlisted kind, so it fails a "> 0" check as a degenerate element does.
    return min_det;
}

} // namespace kestrin
