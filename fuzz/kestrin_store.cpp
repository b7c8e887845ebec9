/*
 * Builds three copies of the global kestrin::model in reading order: empty, after the main input
 * and bitmap, and after the mesh. Restoring a stage assigns its copy back to the global, so the
 * example files are parsed once per process and not for every input.
 */
#include "kestrin_store.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_files.h"
#include "io/bitmap_map.h"
#include "io/main_input.h"
#include "io/mesh_file.h"
#include "model/model_store.h"

namespace fuzz {
namespace {

struct Snapshots {
    kestrin::model_store empty;
    kestrin::model_store main_input;
    kestrin::model_store mesh;
};

std::string example_file(const char* name) {
    return write_scratch(std::string("example.") + name,
                         read_source_file(std::string("examples/drained/FEM/triax.") + name));
}

Snapshots* build_snapshots() {
    auto* s = new Snapshots;
    kestrin::reset_model();
    s->empty = kestrin::model;
    // The main input must be read successfully before the bitmap is tried; a broken example
    // aborts, because the later stages would be meaningless.
    if (kestrin::read_main_input(example_file("INP").c_str()) < 1 ||
        kestrin::read_bitmap(example_file("BMP").c_str()) != kestrin::bmp_ok) {
        std::fprintf(stderr, "fuzz: the example's main input or bitmap is not read\n");
        std::abort();
    }
    s->main_input = kestrin::model;
    // The main_input copy is taken before this reset, so a target starting from it calls
    // reset_model itself before read_mesh.
    kestrin::reset_model();
    if (kestrin::read_mesh(example_file("MSH.INP").c_str()) != kestrin::msh_ok) {
        std::fprintf(stderr, "fuzz: the example's mesh is not read\n");
        std::abort();
    }
    s->mesh = kestrin::model;
    return s;
}

} // namespace

void restore_kestrin_store(KestrinStage stage) {
    // Built on the first call and kept until the process ends.
    static Snapshots* snapshots = build_snapshots();
    switch (stage) {
    case KestrinStage::empty:
        kestrin::model = snapshots->empty;
        break;
    case KestrinStage::main_input:
        kestrin::model = snapshots->main_input;
        break;
    case KestrinStage::mesh:
        kestrin::model = snapshots->mesh;
        break;
    }
}

} // namespace fuzz
