/*
 * Reads a whole file into a string in binary mode; a failed open or read goes to fail_file, while
 * an empty file gives an empty string.
 */
#include "whole_file.h"

#include "korvo_error.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace korvo {

std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail_file(path, std::string("cannot open: ") + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) fail_file(path, "cannot read");
    return bytes;
}

} // namespace korvo
