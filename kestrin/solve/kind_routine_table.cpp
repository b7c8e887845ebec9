// The element kinds that take part in a calculation: those the mesh reader
// accepts (kind_is_known). A nine-node element would share the eight-node
// viscoplastic routine, which touches Gauss-point state only, on the same
// nine points.
#include "elements/element_kinds.h"
#include "model/model_store.h"
#include "solve/element_dispatch.h"

namespace kestrin {

static const kind_routines q8_routines{Q8_Stiffness, Q8_Stress, Q8_Visco, Q8_Fint};

const kind_routines* routines_of_kind(int type) {
    switch (type) {
    case kind_Q8:
        return &q8_routines;
    default:
        return nullptr;
    }
}

} // namespace kestrin
