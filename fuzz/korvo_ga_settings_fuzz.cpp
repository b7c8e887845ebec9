// The GA parameter file as the coordinator reads it (number of variables and
// of engine runs).
#include <cstddef>
#include <cstdint>

#include "engine_files.h"
#include "fuzz_files.h"
#include "korvo_error.h"
#include "korvo_state_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvo::KorvoState& state = fuzz::fresh_korvo_state();
    try {
        korvo::read_ga_settings(state, fuzz::write_scratch("t.GA", data, size));
    } catch (const korvo::KorvoError&) {
    }
    return 0;
}
