// The loading stage's files after the drained example's mesh: the first byte
// chooses nodal forces (even) or prescribed displacements (odd), the rest is
// the file, applied to the store.
#include <cstddef>
#include <cstdint>

#include "fuzz_files.h"
#include "io/second_stage_files.h"
#include "kestrin_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::restore_kestrin_store(fuzz::KestrinStage::mesh);
    if (data[0] % 2 == 0) {
        kestrin::read_loads(fuzz::write_scratch("t.LOAD.INP", data + 1, size - 1).c_str());
    } else {
        kestrin::read_prescribed_displacements(fuzz::write_scratch("t.DISP.INP", data + 1, size - 1).c_str());
    }
    return 0;
}
