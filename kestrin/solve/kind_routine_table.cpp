// The element kinds that take part in a calculation: those the mesh reader
// accepts (kind_is_known). A nine-node element shares the eight-node
// viscoplastic routine, which touches Gauss-point state only, on the same
// nine points.
#include "elements/element_kinds.h"
#include "model/model_store.h"
#include "solve/element_loops.h"

namespace kestrin {

static const kind_routines t3_routines{T3_Stiffness, T3_Stress, T3_Visco, T3_Fint};
static const kind_routines q4_routines{Q4_Stiffness, Q4_Stress, Q4_Visco, Q4_Fint};
static const kind_routines t6_routines{T6_Stiffness, T6_Stress, T6_Visco, T6_Fint};
static const kind_routines q8_routines{Q8_Stiffness, Q8_Stress, Q8_Visco, Q8_Fint};
static const kind_routines q9_routines{Q9_Stiffness, Q9_Stress, Q8_Visco, Q9_Fint};

const kind_routines* routines_of_kind(int type) {
    switch (type) {
    case kind_T3:
        return &t3_routines;
    case kind_Q4:
        return &q4_routines;
    case kind_T6:
        return &t6_routines;
    case kind_Q8:
        return &q8_routines;
    case kind_Q9:
        return &q9_routines;
    default:
        return nullptr;
    }
}

} // namespace kestrin
