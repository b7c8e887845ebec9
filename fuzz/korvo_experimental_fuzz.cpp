// The measured triaxial test as the coordinator reads it.
#include <cstddef>
#include <cstdint>

#include "experimental_file.h"
#include "fuzz_files.h"
#include "korvo_error.h"
#include "korvo_state_copy.h"

// Each input starts from the pristine state. A KorvoError means the reader refused the file, which
// is a normal end for an input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvo::KorvoState& state = fuzz::fresh_korvo_state();
    try {
        korvo::read_experimental_file(state, fuzz::write_scratch("t.exp.txt", data, size));
    } catch (const korvo::KorvoError&) {
    }
    return 0;
}
