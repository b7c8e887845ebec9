// The objective file answering a valid candidate list, read by a next run.
#include <cstddef>
#include <cstdint>

#include "dorn_run.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& environment = fuzz::example_environment();
    fuzz::write_scratch("p.GA", fuzz::example_parameters());
    fuzz::write_scratch("p.DORN", environment);
    fuzz::write_scratch("p.DAT", data, size);
    fuzz::run_dorn("next");
    return 0;
}
