// The mesh file read after the drained example's main input and bitmap (the
// mesh reader builds each element's material from them).
#include <cstddef>
#include <cstdint>

#include "fuzz_files.h"
#include "io/mesh_file.h"
#include "kestrin_store.h"
#include "model/model_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::restore_kestrin_store(fuzz::KestrinStage::main_input);
    kestrin::reset_model();
    kestrin::read_mesh(fuzz::write_scratch("t.MSH.INP", data, size).c_str());
    return 0;
}
