// Placeholder until the solution procedures land: a stage that does nothing.
#include "solve/solve_stage.h"

namespace kestrin {

int solve_stage() {
    return 0;
}

} // namespace kestrin
