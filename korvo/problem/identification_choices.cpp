/*
 * Writes, reads and defaults the small text file of settings that sits beside a measured file.
 * choices_path derives its name, write_choices puts down one line per key, and read_choices
 * accepts the same keys back in any order. When read_choices returns false because no file exists,
 * the caller's choices are untouched and default_choices can supply them from the search ranges.
 */
#include "identification_choices.h"

#include "korvo_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace korvo {

namespace {

constexpr const char* experimental_suffix = ".exp.txt";
constexpr const char* choices_suffix = ".identify.txt";
constexpr int max_starts_written = 100;

bool yes_no(const std::string& word, bool& value) {
    if (word == "yes") {
        value = true;
        return true;
    }
    if (word == "no") {
        value = false;
        return true;
    }
    return false;
}

} // namespace

std::string choices_path(const std::string& experimental_path) {
    const std::string suffix = experimental_suffix;
    const std::size_t n = experimental_path.size();
    // The strict > sends a bare ".exp.txt", which has no stem, to the fallback: it becomes
    // ".exp.txt.identify.txt".
    if (n > suffix.size() && experimental_path.compare(n - suffix.size(), suffix.size(), suffix) == 0)
        return experimental_path.substr(0, n - suffix.size()) + choices_suffix;
    return experimental_path + choices_suffix;
}

void write_choices(const std::string& path, const IdentificationChoices& choices) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) fail_file(path, std::string("cannot write: ") + std::strerror(errno));
    std::fprintf(file,
                 "# How korvo identifies this test (korvo --new-test wrote it; korvo --open reads it)\n"
                 "effective %s\nvolumetric %s\nstarts %d\n",
                 choices.effective ? "yes" : "no", choices.volumetric ? "yes" : "no", choices.starts);
    // Output is buffered, so a full disk may show only when fclose flushes it.
    if (std::fclose(file) != 0) fail_file(path, std::string("cannot write: ") + std::strerror(errno));
}

bool read_choices(const std::string& path, IdentificationChoices& choices) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) return false;
        fail_file(path, std::string("cannot read: ") + std::strerror(errno));
    }
    // Filled apart and copied out only after the last check, so a file that raises an error leaves
    // the caller's choices as they were. A key absent from the file keeps its default; a repeated
    // key takes its last value.
    IdentificationChoices read;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t hash = line.find('#');
        // Cut before the words are split, so "starts 6 # note" still counts as one key with one
        // value.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key, value, extra;
        if (!(words >> key)) continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!(words >> value) || (words >> extra)) fail_file(path, where + "\"" + key + "\" needs one value");
        bool known = true;
        if (key == "effective") {
            known = yes_no(value, read.effective);
        } else if (key == "volumetric") {
            known = yes_no(value, read.volumetric);
        } else if (key == "starts") {
            char* end = nullptr;
            const long starts = std::strtol(value.c_str(), &end, 10);
            // The end pointer rejects "6x" and "2.5"; a number too large for long comes back as
            // LONG_MAX and fails the upper bound.
            known = end != value.c_str() && *end == '\0' && starts >= 1 && starts <= max_starts_written;
            read.starts = static_cast<int>(starts);
            if (!known)
                fail_file(path, where + "starts needs a whole number from 1 to " +
                                    std::to_string(max_starts_written) + ", not \"" + value + "\"");
        } else {
            fail_file(path, where + "unknown key \"" + key + "\" (effective, volumetric, starts)");
        }
        if (!known) fail_file(path, where + key + " needs yes or no, not \"" + value + "\"");
    }
    if (in.bad()) fail_file(path, "cannot read it to the end");
    if (read.effective && read.volumetric)
        fail_file(path, "effective and volumetric exclude each other (volumetric scores a drained test)");
    choices = read;
    return true;
}

IdentificationChoices default_choices(const std::vector<std::pair<double, double>>& ranges) {
    constexpr std::size_t pore_fluid_stiffness = 3;
    IdentificationChoices choices;
    // The size test comes first, so a list of three ranges or fewer gives false instead of a read
    // past its end.
    choices.effective = ranges.size() > pore_fluid_stiffness && ranges[pore_fluid_stiffness].second > 0.0;
    return choices;
}

} // namespace korvo
