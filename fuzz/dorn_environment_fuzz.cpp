// The environment file (the engine's memory between runs) read by a next run
// of the drained example's problem.
#include <cstddef>
#include <cstdint>

#include "dorn_run.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::example_environment(); // made once, before the files below replace its own
    fuzz::write_scratch("p.GA", fuzz::example_parameters());
    fuzz::write_scratch("p.DORN", data, size);
    fuzz::write_scratch("p.DAT", fuzz::example_objectives());
    fuzz::run_dorn("next");
    return 0;
}
