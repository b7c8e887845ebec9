// Helpers of the solver's file tests: a scratch folder that the test works
// in, small text files, 8-bit bitmaps built byte by byte, and runs of the
// real kestrin program.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kestrin::test {

namespace fs = std::filesystem;

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline fs::path fixture(const std::string& name) {
    return fs::path(KESTRIN_TEST_DATA) / "io" / name;
}

// Each test runs in a fresh folder of its own, made the working directory
// (files such as "BMPctrl.txt" are written there), removed afterwards.
class ScratchFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrin_io_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path path(const std::string& name) const { return dir_ / name; }
    // Copies a fixture from the test data into the folder under a new name.
    void copy_fixture(const std::string& from, const std::string& to) const {
        fs::copy_file(fixture(from), path(to), fs::copy_options::overwrite_existing);
    }

    fs::path dir_;
    fs::path previous_;
};

// The 54 header bytes of an uncompressed 8-bit bitmap with a full palette;
// the fields can be changed before writing.
struct bitmap_bytes {
    std::vector<std::uint8_t> bytes;
    int width;
    int height;

    bitmap_bytes(int w, int h, std::uint8_t fill) : width(w), height(h) {
        bytes.assign(1078 + static_cast<std::size_t>(w) * h, 0);
        put16(0, 19778);
        put32(2, static_cast<std::uint32_t>(bytes.size()));
        put32(10, 1078);
        put32(14, 40);
        put32(18, static_cast<std::uint32_t>(w));
        put32(22, static_cast<std::uint32_t>(h));
        put16(26, 1);
        put16(28, 8);
        put32(34, static_cast<std::uint32_t>(w * h));
        put32(46, 256);
        put32(50, 256);
        for (int i = 0; i < w * h; ++i) bytes[1078 + i] = fill;
    }
    void put16(std::size_t at, std::uint32_t v) {
        bytes[at] = static_cast<std::uint8_t>(v & 0xff);
        bytes[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, v & 0xffff);
        put16(at + 2, v >> 16);
    }
    // Pixel of image row `row` (0 = bottom) and column `col`.
    void set_pixel(int row, int col, std::uint8_t value) { bytes[1078 + row * width + col] = value; }
    void write(const fs::path& path) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

struct run_result {
    int exit_code; // as the shell sees it: -1 is 255
    std::string output;
};

// Runs the kestrin program in `folder` with the given arguments (already quoted).
inline run_result run_kestrin(const fs::path& folder, const std::string& arguments) {
    const fs::path out = folder / "console.out";
    const std::string command =
        "cd '" + folder.string() + "' && '" KESTRIN_BIN "' " + arguments + " > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    run_result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1000, read_text(out)};
    std::error_code ignored;
    fs::remove(out, ignored);
    return r;
}

// Exit code of the program as the shell reports it (the program returns -1 .. -5).
constexpr int shell_code(int code) {
    return code & 0xff;
}

} // namespace kestrin::test
