// The solver's triaxial table and control file, split at the input's first
// NUL byte (table before, control file after), then scored against a
// measured test and set beside it in the best-fit table.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_files.h"
#include "korvo_error.h"
#include "korvo_state_copy.h"
#include "simulated_results.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* split = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t table_size = split != nullptr ? static_cast<std::size_t>(split - data) : size;
    const std::uint8_t* control = split != nullptr ? split + 1 : data + size;
    const std::size_t control_size = static_cast<std::size_t>(data + size - control);

    korvo::KorvoState& state = fuzz::fresh_korvo_state(true);
    state.EffectiveAnalysis = size % 2 == 1;
    state.ITRmax = 50;
    try {
        korvo::read_solver_results(state, fuzz::write_scratch("t.triax.txt", data, table_size),
                                   fuzz::write_scratch("t.CTR", control, control_size));
        const korvo::ObjectiveResult result = korvo::compute_objective(state);
        korvo::best_fit_table(state, result);
        korvo::objective_caption(result.objective);
    } catch (const korvo::KorvoError&) {
    }
    return 0;
}
