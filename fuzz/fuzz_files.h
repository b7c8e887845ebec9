// Scratch files for the fuzz targets. The readers take file names, so each
// input is written to a file in a private folder that is also made the
// working directory (the bitmap reader writes "BMPctrl.txt" there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The private folder, created on the first call; ends with '/'.
const std::string& scratch_folder();

// Writes bytes to scratch_folder() + name, replacing the file; returns the path.
std::string write_scratch(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string write_scratch(const std::string& name, const std::string& text);

// The whole content of a file of the source tree (seed files, fixed inputs).
std::string read_source_file(const std::string& path_in_tree);

} // namespace fuzz
