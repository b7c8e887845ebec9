#pragma once
// The bytes of a file as they are on disk (no line-end translation), for
// the files korvo copies, compares or edits line by line.
#include <string>

namespace korvo {

// Raises KorvoError naming the file and the reason when it cannot be read.
std::string read_whole_file(const std::string& path);

} // namespace korvo
