// The bitmap material map, then material look-ups inside, on the edges of
// and outside the picture.
#include <cstddef>
#include <cstdint>

#include "fuzz_files.h"
#include "io/bitmap_map.h"
#include "kestrin_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::restore_kestrin_store(fuzz::KestrinStage::empty);
    kestrin::read_bitmap(fuzz::write_scratch("t.BMP", data, size).c_str());
    static const double points[] = {-1.0, -0.005, 0.0, 0.005, 0.019, 0.038, 0.076, 0.1, 2.55, 1e9};
    for (double r : points) {
        for (double z : points) kestrin::bitmap_material_at(r, z);
    }
    return 0;
}
