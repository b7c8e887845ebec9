// Failure of a file read or write in the coordinator. Handlers catch it and
// report its text (which names the file and what is wrong) in a message box;
// it never leaves the library.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace korvo {

class KorvoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "<path>: line <n>: <what>"
[[noreturn]] void fail_at(const std::string& path, int line, const std::string& what);
[[noreturn]] void fail_file(const std::string& path, const std::string& what);

// A FILE* that closes itself.
class OpenFile {
  public:
    OpenFile(const std::string& path, const char* mode);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    std::FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // Closes now; false when buffered data could not be written.
    bool close();

  private:
    std::FILE* file_;
};

// Opens for reading or raises "cannot open: <reason>".
std::FILE* open_for_reading(OpenFile& file, const std::string& path);

} // namespace korvo
