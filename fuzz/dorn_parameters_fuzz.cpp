// The GA parameter file, followed through a first and a next generation so
// that counts the reader lets through meet the code that divides and indexes
// by them.
#include <cstddef>
#include <cstdint>

#include "dorn_run.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::write_scratch("p.GA", data, size);
    fuzz::run_dorn("first");
    fuzz::write_scratch("p.DAT", fuzz::example_objectives());
    fuzz::run_dorn("next");
    return 0;
}
