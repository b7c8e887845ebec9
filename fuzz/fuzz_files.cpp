/*
 * Creates one temporary folder per process, makes it the working directory, and writes the inputs
 * there under fixed names, so a later write replaces the earlier file. Any file failure aborts,
 * since going on would test stale or partial data.
 */
#include "fuzz_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fuzz {

const std::string& scratch_folder() {
    static const std::string folder = [] {
        // mkdtemp replaces the X's in place, so this must be a writable array.
        char pattern[] = "/tmp/triax_fuzz_XXXXXX";
        if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) {
            std::perror("scratch folder");
            std::abort();
        }
        return std::string(pattern) + "/";
    }();
    return folder;
}

std::string write_scratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch_folder() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    // An empty input skips fwrite and leaves an empty file.
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
    if (std::fclose(file) != 0) std::abort();
    return path;
}

std::string write_scratch(const std::string& name, const std::string& text) {
    return write_scratch(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string read_source_file(const std::string& path_in_tree) {
    std::ifstream in(std::string(TRIAX_SOURCE_DIR) + "/" + path_in_tree, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz: cannot read %s\n", path_in_tree.c_str());
        std::abort();
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace fuzz
