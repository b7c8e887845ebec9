// Small helpers for the coordinator's tests: a temporary folder that is
// removed afterwards, and whole-file reads and writes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace korvo_test {

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvo_test_XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        path_ = made != nullptr ? std::string(made) + "/" : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Directory with a trailing '/'.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

  private:
    std::string path_;
};

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Ten rows of a measured test, 76 mm high and 19 mm in radius: strain
// 0.5..5 %, deviator q = 100 e1 / (1 + e1) at s3 = 100 with u = q / 10 (the
// stand-in solver's curve for A = 100, B = 1).
inline std::string measured_test() {
    std::string t = "h=76.0 r=19.0\nc1 c2 u c4 e1 c6 c7 c8 c9 p q p' s1/s3 s1'/s3' s1-s3\n";
    for (int k = 1; k <= 10; ++k) {
        const double e1 = 0.5 * k, q = 100.0 * e1 / (1.0 + e1), s3 = 100.0, s1 = s3 + q, u = q / 10.0;
        const double c[16] = {0,
                              0,
                              0,
                              u,
                              0,
                              e1,
                              0,
                              0,
                              0,
                              0,
                              (s1 + s3) / 2,
                              q / 2,
                              (s1 + s3) / 2 - u,
                              s1 / s3,
                              (s1 - u) / (s3 - u),
                              q};
        for (int i = 1; i <= 15; ++i) t += std::to_string(c[i]) + " ";
        t += "\n";
    }
    return t;
}

} // namespace korvo_test
