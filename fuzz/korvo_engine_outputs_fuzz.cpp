// The engine's other files as the coordinator reads them; the first byte
// chooses the status line, the environment's generation or the best file's
// last record, the rest is the file.
#include <cstddef>
#include <cstdint>

#include "engine_files.h"
#include "fuzz_files.h"
#include "korvo_error.h"
#include "korvo_state_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    korvo::KorvoState& state = fuzz::fresh_korvo_state();
    state.NVariabs = 18;
    const std::string path = fuzz::write_scratch("t.engine", data + 1, size - 1);
    try {
        switch (data[0] % 3) {
        case 0:
            korvo::read_status_line(path);
            break;
        case 1:
            korvo::read_environment_generation(path);
            break;
        default:
            korvo::read_best_record(state, path);
            break;
        }
    } catch (const korvo::KorvoError&) {
    }
    return 0;
}
