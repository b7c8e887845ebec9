// The solver's main input read as the template of the trial inputs, and the
// trial input made from it.
#include <cstddef>
#include <cstdint>

#include "fuzz_files.h"
#include "korvo_error.h"
#include "korvo_state_copy.h"
#include "solver_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvo::KorvoState& state = fuzz::fresh_korvo_state();
    try {
        korvo::read_solver_template(state, fuzz::write_scratch("t.INP", data, size));
        korvo::trial_input_text(state);
    } catch (const korvo::KorvoError&) {
    }
    return 0;
}
