/*
 * Gives tests real files and a real process to work with. Files are written and read in binary
 * mode, so the line ends a test chooses reach the disk and come back unchanged. The program runs
 * through the shell with its two output streams captured separately, and its result is returned as
 * plain data for the test to check.
 */
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace dorn_test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "dorn_test_XXXXXX").string();
    // mkdtemp creates the folder and overwrites the six X characters in place, so it needs the
    // string's own writable buffer.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    fs::remove_all(path_, ignored);
}

// Each section opens with three lines: title, dashes and "--". Reals are written with the stream's
// default six significant digits, so 0.1234567 becomes 0.123457.
std::string ParameterFileText(const GaSettings& g, const char* eol) {
    std::ostringstream t;
    t << "GA parameter file" << eol << "Variables" << eol << "---------" << eol << "--" << eol;
    t << "NVariabs   " << g.variables << eol;
    for (int i = 1; i <= g.variables; ++i) {
        t << "Min_" << i << " " << g.min << eol << "Max_" << i << " " << g.max << eol;
        t << "Bits_" << i << " " << g.bits << eol << "RandomBits_" << i << " " << g.random_bits << eol;
    }
    t << "Population" << eol << "----------" << eol << "--" << eol;
    t << "PopSize " << g.pop_size << eol << "Coding " << g.coding << eol;
    t << "RadiusFactor " << g.radius_factor << eol << "Reserved 0" << eol;
    t << "GACounter " << g.ga_counter_max << eol << "RemoveFailed " << g.remove_failed << eol;
    t << "Operators" << eol << "---------" << eol << "--" << eol;
    t << "PCross " << g.p_cross << eol << "PMutation " << g.p_mutation << eol << "Reserved 0.0" << eol;
    t << "Selection" << eol << "---------" << eol << "--" << eol;
    t << "FMultiple " << g.f_multiple << eol << "GenGap " << g.gen_gap << eol;
    t << "Selection " << g.selection << eol << "NXPoints " << g.nx_points << eol;
    t << "Strategy " << g.strategy << eol << "DIperiod " << g.di_period << eol;
    t << "TelomerLength " << g.telomer_length << eol;
    t << "Sharing" << eol << "-------" << eol << "--" << eol;
    t << "AlphaShare " << g.alpha_share << eol << "SigmaShare " << g.sigma_share << eol;
    return t.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    // Only the line feed is dropped: "a\r\n" yields "a\r", and a final line end adds no empty
    // line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    // Subfolders are not entered, so the bare file name is a unique key.
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadText(entry.path());
    }
    return files;
}

// The exit code stays -1 if the temporary file or the pipe can't be opened, and is also -1 if the
// shell ends by a signal.
RunResult RunDorn(const std::vector<std::string>& args) {
    RunResult result;
    char err_path[] = "/tmp/dorn_stderr_XXXXXX";
    const int err_fd = mkstemp(err_path);
    if (err_fd < 0) return result;
    // Only the reserved name is needed; the shell opens the file again for the redirection.
    close(err_fd);
    std::string command = "'" DORN_BIN "'";
    // Single quotes keep blanks and dollar signs literal, so an argument must not itself contain a
    // single quote.
    for (const auto& a : args) command += " '" + a + "'";
    command += std::string(" 2>'") + err_path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe != nullptr) {
        char buffer[512];
        // Reads to the end before pclose, so a long output can't fill the pipe and stall the
        // program.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            result.out.append(buffer, n);
        const int status = pclose(pipe);
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // pclose has waited for the command by now, so its error text is complete.
    result.err = ReadText(err_path);
    std::remove(err_path);
    return result;
}

std::unique_ptr<dorn::EngineState> NewState() {
    return std::make_unique<dorn::EngineState>();
}

} // namespace dorn_test
