// The solver's main input read into an empty store.
#include <cstddef>
#include <cstdint>

#include "fuzz_files.h"
#include "io/main_input.h"
#include "kestrin_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::restore_kestrin_store(fuzz::KestrinStage::empty);
    kestrin::read_main_input(fuzz::write_scratch("t.INP", data, size).c_str());
    return 0;
}
