// Token reader for the plain-text files that the three programs exchange.
//
// The formats are read the way C's fscanf reads them: blanks and line ends
// separate tokens, a label word is skipped without being compared, and a
// number that cannot be read leaves its target unchanged. The caller learns
// what happened from the returned status instead of a silent scanf count.
//
// Files made on Windows are read like their Unix twins: '\r' counts as a
// blank between tokens and is dropped from the end of a text line. Reals may
// carry exponents of any number of digits (1.234560E+002 and 1.23456E+02).
//
// The scanner reads from a FILE* through a small fixed push-back buffer and
// never allocates, so the engine and the solver can use it during a run.
#pragma once

#include <cstddef>
#include <cstdio>

namespace textio {

enum class Scan {
    ok,      // value read and stored
    invalid, // next token is not of the expected kind; nothing consumed, target unchanged
    end,     // end of file before any token; target unchanged
};

class TextScanner {
  public:
    explicit TextScanner(std::FILE* file) : file_(file) {}

    // Skip blanks (space, tab, CR, LF, VT, FF), then read a decimal real:
    // [sign] digits [. digits] [e|E [sign] digits], or inf/infinity/nan.
    // A number glued to following text ("1.5abc") stops before the text.
    Scan read_double(double& out);

    // Skip blanks, then read [sign] digits. Values beyond the range of long long saturate.
    Scan read_integer(long long& out);

    // %*s: skip blanks, then one run of non-blank characters.
    Scan skip_word();

    // Skip blanks, then consume one run of non-blank characters and copy it
    // into buf (truncated to cap - 1 characters, always terminated). Returns
    // the length of the whole run, 0 when the file ends first.
    std::size_t read_word(char* buf, std::size_t cap);

    // Skip blanks only (line ends included).
    void skip_blanks();

    // Consume exactly n characters, whatever they are (label fields counted by
    // position). Returns false when the file ends first.
    bool skip_chars(int n);

    // Consume the rest of the current line including its line end.
    void skip_line();

    // Copy the rest of the current line (without CR/LF) into buf, truncated to
    // cap - 1 characters, and consume the line with its end. Returns false when
    // the file had already ended (buf is then empty).
    bool read_line(char* buf, std::size_t cap);

    // True when no character is left.
    bool at_end();

    // Skip blanks other than the line end; true when the current line has no
    // token left (the line end or the end of the file is next).
    bool at_line_end();

    // 1-based number of the line that the next character belongs to.
    int line() const { return line_; }

  private:
    int get();
    void unget(int c);
    int peek();

    static constexpr int pushback_capacity = 160;
    std::FILE* file_;
    int pushback_[pushback_capacity] = {};
    int pushed_ = 0;
    int line_ = 1;
};

} // namespace textio
