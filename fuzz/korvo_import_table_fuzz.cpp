// A laboratory table as `korvo --import` reads it. The first byte chooses
// what the user vouches for (bit 0 strains as fractions, bit 1 percent,
// bit 2 stresses in MPa, bit 3 kPa, bit 4 compression negative, bit 5
// back pressure "first", bits 6-7 the thinning: automatic, --rows 7,
// --every 2, --every 5000); the rest is the table. A measured file it writes
// is read back and removed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "experimental_file.h"
#include "fuzz_files.h"
#include "import_table.h"
#include "korvo_error.h"
#include "korvo_state_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    korvo::ImportRequest request;
    request.table_path = fuzz::write_scratch("lab.txt", data + 1, size - 1);
    request.out_path = fuzz::scratch_folder() + "lab.exp.txt";
    std::remove(request.out_path.c_str());
    request.height_mm = 100.0;
    request.radius_mm = 50.0;
    using Request = korvo::ImportRequest;
    if (choice & 1u) request.strain_unit = Request::StrainUnit::fraction;
    if (choice & 2u) request.strain_unit = Request::StrainUnit::percent;
    if (choice & 4u) request.stress_unit = Request::StressUnit::mpa;
    if (choice & 8u) request.stress_unit = Request::StressUnit::kpa;
    request.compression_negative = (choice & 16u) != 0;
    if (choice & 32u) request.back_pressure = Request::BackPressure::first;
    const korvo::Thinning thinnings[4] = {{},
                                          {korvo::Thinning::Mode::count, 7},
                                          {korvo::Thinning::Mode::every, 2},
                                          {korvo::Thinning::Mode::every, 5000}};
    request.thinning = thinnings[choice >> 6];
    std::string report;
    if (korvo::import_table(request, report).empty()) {
        korvo::KorvoState& state = fuzz::fresh_korvo_state();
        try {
            korvo::read_experimental_file(state, request.out_path);
        } catch (const korvo::KorvoError&) {
            // What the importer wrote, the reader takes: a refusal here is a fault.
            __builtin_trap();
        }
        std::remove(request.out_path.c_str());
    }
    return 0;
}
