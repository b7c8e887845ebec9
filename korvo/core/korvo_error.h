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
    // Writes all of text; false (the reason kept) when any of it was not.
    bool put(const std::string& text);
    // Why a write, the flush or the close failed ("No space left on device").
    std::string failure() const;

  private:
    std::FILE* file_;
    int error_ = 0; // errno of the first failure
};

// "" when the file system of dir has room; otherwise "no space left on the
// file system of DIR (N bytes free)", the likely reason of a child's run that
// could not even write its own report.
std::string no_space_note(const std::string& dir);

// Replaces the file at path with text: written to "<path>.tmp" and renamed
// over it, so that a full disk or a stop half-way leaves the previous file
// whole. Raises "<path>: cannot <what>: <reason>".
void replace_file_text(const std::string& path, const std::string& text, const std::string& what);

// Appends text to a file by replacing it with its text and text after it:
// never a partial record at the end, whatever fails.
void append_file_text(const std::string& path, const std::string& text, const std::string& what);

// Opens for reading or raises "cannot open: <reason>".
std::FILE* open_for_reading(OpenFile& file, const std::string& path);

} // namespace korvo
