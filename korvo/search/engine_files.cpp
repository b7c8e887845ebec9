#include "engine_files.h"

#include "korvo_error.h"
#include "line_reader.h"
#include "number_text.h"
#include "parameter_names.h"
#include "text_scanner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace korvo {

namespace {

long long labelled_integer(textio::TextScanner& scan, const std::string& path, int line, int label_chars,
                           const char* what) {
    if (!scan.skip_chars(label_chars)) fail_at(path, line, std::string("file ends before ") + what);
    long long value = 0;
    if (scan.read_integer(value) != textio::Scan::ok)
        fail_at(path, line,
                std::string("expected ") + what + " as an integer after a label of " +
                    std::to_string(label_chars) + " characters");
    scan.skip_line();
    return value;
}

// One end of a variable's range, the line "label value": the label is the
// file's own spelling, kept for the message.
struct RangeEnd {
    std::string label, text;
    double value = 0.0;
    int line = 0;
};

RangeEnd range_end(textio::TextScanner& scan, const std::string& path, int line, int variable,
                   const char* which) {
    char label[48] = {}, text[64] = {};
    const std::string what = std::string("the ") + which + " of variable " + std::to_string(variable + 1) +
                             " (" + parameter_short_names[variable] + ")";
    if (scan.read_word(label, sizeof label) == 0) fail_at(path, line, "file ends before " + what);
    scan.skip_blanks();
    const bool same_line = scan.line() == line;
    const std::size_t length = same_line ? scan.read_word(text, sizeof text) : 0;
    RangeEnd end{label, text, 0.0, line};
    char* stop = nullptr;
    if (length > 0 && length < sizeof text) end.value = std::strtod(text, &stop);
    if (length == 0 || length >= sizeof text || stop == text || *stop != '\0')
        fail_at(path, line,
                std::string(label) +
                    (length == 0 ? " has no value" : ": \"" + std::string(text) + "\" is not a number") +
                    " (" + what + ")");
    if (same_line) scan.skip_line();
    return end;
}

} // namespace

void read_ga_settings(KorvoState& s, const std::string& path) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    for (int i = 0; i < 4; ++i) scan.skip_line();
    const long long variables = labelled_integer(scan, path, 5, 10, "the number of variables");
    // Every trial input takes the 18 values of the solver's material line, in
    // its order, and optionally the values after them (the stiffness and
    // state laws) in theirs; with fewer the values would land in the wrong
    // columns or the last ones would be 0.
    if (variables < material_values || variables > max_parameters) {
        std::string names;
        for (int i = 0; i < max_parameters; ++i)
            names += std::string(i ? " " : "") + parameter_short_names[i];
        fail_at(path, 5,
                "Incorrect number of variables! The file has " + std::to_string(variables) +
                    "; the solver's material line takes " + std::to_string(material_values) + " to " +
                    std::to_string(max_parameters) + " (" + names + ")");
    }
    // An empty range (Min above Max) would give every candidate one value
    // and the search nothing to find, without a word.
    for (int v = 0; v < static_cast<int>(variables); ++v) {
        const RangeEnd min = range_end(scan, path, 6 + 4 * v, v, "Min");
        const RangeEnd max = range_end(scan, path, 7 + 4 * v, v, "Max");
        if (min.value > max.value)
            fail_at(path, min.line,
                    min.label + " " + min.text + " is above " + max.label + " " + max.text +
                        ": the range of " + parameter_short_names[v] +
                        " is empty (its Min must not exceed its Max)");
        scan.skip_line();
        scan.skip_line();
    }
    const int runs_line = 4 * static_cast<int>(variables) + 13;
    for (int i = 0; i < 7; ++i) scan.skip_line();
    const long long runs = labelled_integer(scan, path, runs_line, 10, "the number of generations");
    if (runs < 1 || runs > 65535)
        fail_at(path, runs_line,
                "the number of generations (GenMax) is " + std::to_string(runs) +
                    "; an identification needs 1 to 65535");
    s.NVariabs = static_cast<int>(variables);
    s.GACounterMax = static_cast<int>(runs);
}

std::string read_status_line(const std::string& path) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    char line[256];
    if (!scan.read_line(line, sizeof line)) return std::string();
    return line;
}

void read_phenotypes(KorvoState& s, const std::string& path) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    const long long count = labelled_integer(scan, path, 1, 10, "the number of candidates");
    if (count < 0 || count > max_candidates)
        fail_at(path, 1,
                "number of candidates " + std::to_string(count) + " outside 0.." +
                    std::to_string(max_candidates));
    for (auto& variable : s.PHT) variable.fill(0.0);
    for (int i = 1; i <= count; ++i) {
        for (int v = 1; v <= s.NVariabs; ++v) {
            double value = 0.0;
            if (scan.read_double(value) != textio::Scan::ok)
                fail_at(path, scan.line(),
                        "candidate " + std::to_string(i) + ": expected " + std::to_string(s.NVariabs) +
                            " numbers");
            s.PHT[static_cast<std::size_t>(v)][static_cast<std::size_t>(i)] = value;
        }
        scan.skip_line();
    }
    s.FEMCounterMax = static_cast<int>(count);
}

void clear_objectives(const std::string& path) {
    OpenFile file(path, "w");
    if (!file || !file.close())
        fail_file(path, std::string("cannot create the objective file: ") + std::strerror(errno));
}

std::string objective_line(double objective) {
    return exponent(objective, 23, 14) + "\n";
}

void append_objective(const std::string& path, double objective) {
    OpenFile file(path, "a");
    if (!file) fail_file(path, std::string("cannot open the objective file: ") + std::strerror(errno));
    const bool written = file.put(objective_line(objective));
    if (!file.close() || !written) fail_file(path, "cannot write the objective: " + file.failure());
}

int read_environment_generation(const std::string& path) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    const long long generation = labelled_integer(scan, path, 1, 6, "the generation (IterGA)");
    if (generation < 0 || generation > 65535) fail_at(path, 1, "generation outside 0..65535");
    return static_cast<int>(generation);
}

BestRecord read_best_file(const std::string& path) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    constexpr int cap = 2 + max_variables;
    double record[cap];
    double last[cap];
    int last_count = 0;
    for (;;) {
        int count = 0;
        const LineRead read = read_number_line(scan, record, cap, count);
        if (read == LineRead::end) break;
        if (read == LineRead::too_many)
            fail_at(path, scan.line() - 1,
                    "record with more than " + std::to_string(max_variables) + " phenotypes");
        // Header lines hold words; records hold the generation, the objective
        // and the phenotypes.
        // After an automatic window move the engine records the best since
        // the move, which can be lower than an earlier record: the best
        // candidate is the record of the highest objective (the later of
        // equals, so that a record appended after the search wins a tie).
        if (read == LineRead::numbers && count >= 3 && (last_count == 0 || !(record[1] < last[1]))) {
            for (int i = 0; i < count; ++i) last[i] = record[i];
            last_count = count;
        }
    }
    if (last_count == 0) fail_file(path, "no record of a best candidate");
    const int values = last_count - 2 < max_parameters ? last_count - 2 : max_parameters;
    BestRecord best;
    best.objective = last[1];
    best.values = values;
    for (int i = 0; i < values; ++i) best.parameters[static_cast<std::size_t>(i)] = last[2 + i];
    return best;
}

double read_best_record(KorvoState& s, const std::string& path) {
    const BestRecord best = read_best_file(path);
    // A record shorter than 18 phenotypes leaves the other values as they are;
    // one longer sets the optional values it holds too.
    const int values = best.values;
    for (int i = 0; i < values; ++i)
        s.FEMActiveData[static_cast<std::size_t>(2 + i)] = best.parameters[static_cast<std::size_t>(i)];
    s.FEMActiveCount = values > material_values ? values : material_values;
    return best.objective;
}

} // namespace korvo
