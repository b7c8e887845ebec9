// The engine's phenotype file as the coordinator reads it; the first byte
// sets the number of variables (1..20), the rest is the file.
#include <cstddef>
#include <cstdint>

#include "engine_files.h"
#include "fuzz_files.h"
#include "korvo_error.h"
#include "korvo_state_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    korvo::KorvoState& state = fuzz::fresh_korvo_state();
    state.NVariabs = 1 + data[0] % korvo::max_variables;
    try {
        korvo::read_phenotypes(state, fuzz::write_scratch("t.PHT", data + 1, size - 1));
    } catch (const korvo::KorvoError&) {
    }
    return 0;
}
