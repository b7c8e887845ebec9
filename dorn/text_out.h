// Text of the engine's files composed in a fixed buffer and handed to the
// stream in large pieces. The environment file alone holds some ten thousand
// fields a generation; a formatted print per field cost most of an engine
// run. The text is the one "%hu" and "%lf" print, to the byte.
#pragma once

#include <cstddef>
#include <cstdio>

namespace dorn {

class TextOut {
  public:
    explicit TextOut(std::FILE* file) : file_(file) {}
    ~TextOut() { flush(); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void put(const char* text);
    void put(char c);
    // "%hu" of value.
    void put_unsigned(unsigned short value);
    // "%lf" of value: six decimals, printf's rounding (std::to_chars in fixed
    // form with a precision is specified as printf's "%.*f").
    void put_fixed(double value);
    // Hands the buffer to the stream.
    void flush();

  private:
    void make_room(std::size_t n);
    static constexpr std::size_t capacity = 16384;
    std::FILE* file_;
    char text_[capacity];
    std::size_t used_ = 0;
};

} // namespace dorn
