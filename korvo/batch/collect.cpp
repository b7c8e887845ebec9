#include "collect.h"

#include "korvo_error.h"
#include "korvo_state.h"
#include "line_reader.h"
#include "number_text.h"
#include "parameter_names.h"
#include "text_scanner.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace korvo {

namespace {

namespace fs = std::filesystem;

constexpr const char* exp_suffix = ".exp.txt";

struct Row {
    std::string folder;
    std::string identification;
    std::vector<std::string> tests;
    std::string status;
    std::string failed_step;
    std::string exit_code;
    std::string best_generation;
    std::string best_objective;
    // The 18 values of every material line, then the optional laws' values
    // when the best record carries them (values_recorded of them in all).
    std::array<std::string, max_parameters> parameters;
    std::array<std::string, max_parameters> verdicts;
    int values_recorded = 0;
    // With the state law on (e0 above 0 in the record): each test's own void
    // ratio, from its measured file, joined by ';' in the order of tests.
    std::string void_ratios;
    std::string correlated;
    std::vector<std::string> fit_errors; // per test, empty when its table is missing
    std::string reason;                  // what could not be read, or why there is no result
};

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string join(const std::vector<std::string>& parts, char separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

// Names of the regular files in dir whose name ends with suffix, the suffix
// removed, sorted; an absent folder has none.
std::vector<std::string> names_with_suffix(const fs::path& dir, const std::string& suffix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > suffix.size() && ends_with(name, suffix) && it->is_regular_file(ec))
            names.push_back(name.substr(0, name.size() - suffix.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whitespace-separated words of a line (blanks, tabs and a CR of a CRLF end).
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::strchr(" \t\r", line[i]) != nullptr) ++i;
        const std::size_t start = i;
        while (i < line.size() && std::strchr(" \t\r", line[i]) == nullptr) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Exit record: "batch CODE" and optionally "best CODE".
void read_exit_record(const std::string& path, Row& row) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    char line[256];
    bool batch_seen = false;
    int batch_code = 0;
    int best_code = 0;
    bool best_seen = false;
    int number = 0;
    // A task stopped by the scheduler's warning signal: its state is kept to continue from.
    constexpr int interrupted = -1;
    while (scan.read_line(line, sizeof line)) {
        ++number;
        const auto words = words_of(line);
        if (words.empty()) continue;
        long long number_read = 0;
        const std::string& text = words.size() == 2 ? words[1] : words[0];
        const bool number_given =
            parse_whole(text, number_read) && number_read >= INT_MIN && number_read <= INT_MAX;
        int code = number_given ? static_cast<int>(number_read) : 0;
        if (words.size() == 2 && text == "interrupted") code = interrupted;
        if (words.size() != 2 || (words[0] != "batch" && words[0] != "best") ||
            (!number_given && code != interrupted))
            fail_at(path, number,
                    "expected \"batch CODE\", \"best CODE\" or \"STEP interrupted\", found \"" +
                        std::string(line) + "\"");
        if (words[0] == "batch") {
            batch_seen = true;
            batch_code = code;
        } else {
            best_seen = true;
            best_code = code;
        }
    }
    if (!batch_seen) fail_file(path, "no line \"batch CODE\"");
    if (batch_code == interrupted || (best_seen && best_code == interrupted)) {
        row.status = "interrupted";
        row.failed_step = batch_code == interrupted ? "batch" : "best";
    } else if (batch_code != 0) {
        row.status = "failed";
        row.failed_step = "batch";
        row.exit_code = std::to_string(batch_code);
    } else if (best_seen && best_code != 0) {
        row.status = "failed";
        row.failed_step = "best";
        row.exit_code = std::to_string(best_code);
    } else {
        row.status = "done";
        row.exit_code = "0";
    }
}

// The best record of the engine's best file (the highest objective):
// generation, objective, values.
// The engine writes a header line "Itr Objective Phenots" before each record
// of 20 numbers; a file that ends after a header, holds a line that is
// neither, or a value that is not a finite number was cut or damaged, and its
// records need not be whole.
void read_last_best_record(const std::string& path, Row& row) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    std::vector<std::string> last;
    char line[4096];
    int number = 0;
    bool header_pending = false;
    while (scan.read_line(line, sizeof line)) {
        ++number;
        const auto words = words_of(line);
        if (words.empty()) continue;
        if (words == std::vector<std::string>{"Itr", "Objective", "Phenots"}) {
            header_pending = true;
            continue;
        }
        // A record holds the 18 values of the material line and, when the
        // GA file searches the stiffness or the state law or the cap, up to 12 more.
        bool finite = words.size() >= 2 + static_cast<std::size_t>(material_values) &&
                      words.size() <= 2 + static_cast<std::size_t>(max_parameters);
        double value = 0.0;
        for (const std::string& word : words) finite = finite && parse_real(word, value);
        if (!finite) {
            std::string found = line;
            if (found.size() > 60) found = found.substr(0, 60) + "...";
            fail_at(path, number,
                    "neither the header \"Itr Objective Phenots\" nor a record of the generation, the " +
                        std::string("objective and 18 to ") + std::to_string(max_parameters) + " finite values: \"" + found + "\"");
        }
        // The record of the highest objective (the later of equals): after a
        // window move the engine's last record can be lower than an earlier.
        double objective = 0.0, best = 0.0;
        parse_real(words[1], objective);
        if (last.empty() || (parse_real(last[1], best) && !(objective < best))) last = words;
        header_pending = false;
    }
    if (last.empty()) fail_file(path, "no record of a best candidate");
    if (header_pending) fail_file(path, "ends with a header and no record after it: the file was cut");
    double value = 0.0;
    auto number_text = [&](const std::string& word) {
        parse_real(word, value);
        return shortest(value);
    };
    row.best_generation = number_text(last[0]);
    row.best_objective = number_text(last[1]);
    row.values_recorded = static_cast<int>(last.size()) - 2;
    for (int i = 0; i < row.values_recorded; ++i)
        row.parameters[static_cast<std::size_t>(i)] = number_text(last[static_cast<std::size_t>(2 + i)]);
}

// The void ratio at the start of shearing that a measured file records on
// its first line ("e0=0.8178"), as its text; empty when it records none.
std::string recorded_void_ratio(const std::string& path) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    char line[1024];
    if (!scan.read_line(line, sizeof line)) fail_file(path, "empty measured file");
    for (const std::string& word : words_of(line)) {
        if (word.rfind("e0=", 0) != 0) continue;
        double value = 0.0;
        if (!parse_real(word.substr(3), value) || !(value > 0.0))
            fail_at(path, 1, "\"" + word + "\" is not a void ratio above 0");
        return shortest(value);
    }
    return std::string();
}

// Header "name value std_error_percent_of_range verdict" lines per free
// parameter and "correlated name1 name2 r" lines per strongly correlated pair.
void read_identifiability(const std::string& path, Row& row) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    char line[512];
    int number = 0;
    std::vector<std::string> pairs;
    while (scan.read_line(line, sizeof line)) {
        ++number;
        if (number == 1) continue; // the header
        const auto words = words_of(line);
        if (words.empty()) continue;
        double value = 0.0;
        if (words[0] == "correlated") {
            if (words.size() != 4 || !parse_real(words[3], value))
                fail_at(path, number, "expected \"correlated name1 name2 r\"");
            pairs.push_back(words[1] + "/" + words[2] + " " + words[3]);
            continue;
        }
        const auto* name = std::find_if(std::begin(parameter_short_names), std::end(parameter_short_names),
                                        [&](const char* n) { return words[0] == n; });
        if (name == std::end(parameter_short_names))
            fail_at(path, number, "unknown parameter \"" + words[0] + "\"");
        if (words.size() != 4 || !parse_real(words[1], value) || !parse_real(words[2], value))
            fail_at(path, number, "expected \"name value std_error_percent_of_range verdict\"");
        row.verdicts[static_cast<std::size_t>(name - std::begin(parameter_short_names))] = words[3];
    }
    row.correlated = join(pairs, ';');
}

// RMS of simulated minus measured deviator over the table's rows, as a
// percentage of the largest measured deviator magnitude. The columns are
// found by their heads, so that tables with more columns read the same.
std::string deviator_rms_percent(const std::string& path) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    char header[1024];
    if (!scan.read_line(header, sizeof header)) fail_file(path, "empty best-fit table");
    const auto heads = words_of(header);
    const auto column = [&](const char* head) {
        const auto it = std::find(heads.begin(), heads.end(), head);
        if (it == heads.end()) fail_at(path, 1, std::string("no column \"") + head + "\" in the header");
        return static_cast<int>(it - heads.begin());
    };
    const int measured = column("Exp:s1-s3");
    const int simulated = column("FEM:s1-s3");
    constexpr int cap = 64;
    double values[cap];
    double squares = 0.0;
    double peak = 0.0;
    int rows = 0;
    for (;;) {
        int count = 0;
        const LineRead read = read_number_line(scan, values, cap, count);
        if (read == LineRead::end) break;
        if (read == LineRead::numbers && count == 0) continue;
        if (read != LineRead::numbers || count != static_cast<int>(heads.size()))
            fail_at(path, scan.line() - 1,
                    "expected " + std::to_string(heads.size()) + " numbers, one per column head");
        const double difference = values[simulated] - values[measured];
        squares += difference * difference;
        peak = std::max(peak, std::fabs(values[measured]));
        ++rows;
    }
    if (rows == 0 || !(peak > 0.0)) fail_file(path, "no rows, or a measured deviator of zero throughout");
    return fixed(100.0 * std::sqrt(squares / rows) / peak, 3);
}

// Runs one reader; a file error leaves the cells empty and is noted, in the
// errors and the row's reason. False after an error.
template <typename Read> bool attempt(std::vector<std::string>& errors, Row& row, Read read) {
    try {
        read();
        return true;
    } catch (const KorvoError& e) {
        errors.emplace_back(e.what());
        row.reason += (row.reason.empty() ? "" : "; ") + std::string(e.what());
        return false;
    }
}

std::vector<Row> rows_of_folder(const std::string& folder, std::vector<std::string>& errors) {
    const fs::path dir(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        Row row;
        row.folder = folder;
        row.status = "missing";
        row.reason = fs::exists(dir, ec) ? "not a folder" : "no such folder";
        errors.push_back(folder + ": " + row.reason);
        return {row};
    }
    std::vector<std::string> identifications = names_with_suffix(dir / "GA", ".GA");
    const std::vector<std::string> tests = names_with_suffix(dir, exp_suffix);
    if (identifications.empty()) {
        Row row;
        row.folder = folder;
        row.tests = tests;
        row.status = "missing";
        row.reason = "no GA settings file GA/NAME.GA";
        errors.push_back(folder + ": " + row.reason);
        row.fit_errors.resize(tests.size());
        return {row};
    }
    std::vector<Row> rows;
    for (const std::string& name : identifications) {
        Row row;
        row.folder = folder;
        row.identification = name;
        if (identifications.size() == 1) {
            row.tests = tests;
        } else if (std::find(tests.begin(), tests.end(), name) != tests.end()) {
            row.tests = {name};
        }
        const std::string ga = (dir / "GA" / name).string();
        const std::string exit_record = exit_record_path(folder, name);
        const std::string best_file = ga + ".best.txt";
        const bool has_best = fs::exists(best_file, ec);
        if (fs::exists(exit_record, ec)) {
            if (!attempt(errors, row, [&] { read_exit_record(exit_record, row); })) row.status = "corrupt";
        } else {
            row.status = has_best ? "unrecorded" : "not run";
        }
        const bool best_read =
            has_best && attempt(errors, row, [&] { read_last_best_record(best_file, row); });
        // A result is a best record that could be read: without one, an
        // identification recorded as done (or with results but no record)
        // has none to show.
        if (!best_read && (row.status == "done" || row.status == "unrecorded")) {
            row.status = "corrupt";
            if (!has_best) {
                row.reason += (row.reason.empty() ? "" : "; ") + best_file + ": missing";
                errors.push_back(best_file + ": missing, although " + exit_record +
                                 " records the run as done");
            }
        }
        if (!row.tests.empty()) {
            const std::string identifiability =
                (dir / (row.tests.front() + exp_suffix + ".identifiability.txt")).string();
            if (fs::exists(identifiability, ec))
                attempt(errors, row, [&] { read_identifiability(identifiability, row); });
        }
        double state_law_switch = 0.0;
        if (row.values_recorded > void_ratio_parameter &&
            parse_real(row.parameters[void_ratio_parameter], state_law_switch) && state_law_switch > 0.0) {
            std::vector<std::string> ratios;
            for (const std::string& test : row.tests) {
                std::string e0;
                attempt(errors, row, [&] { e0 = recorded_void_ratio((dir / (test + exp_suffix)).string()); });
                ratios.push_back(e0);
            }
            row.void_ratios = join(ratios, ';');
        }
        for (const std::string& test : row.tests) {
            const std::string table = (dir / (test + exp_suffix + ".best.txt")).string();
            std::string percent;
            if (fs::exists(table, ec)) attempt(errors, row, [&] { percent = deviator_rms_percent(table); });
            row.fit_errors.push_back(percent);
        }
        rows.push_back(row);
    }
    return rows;
}

// The heading of an optional law's column: its name and unit, as the
// identified values are read (an exponent and void ratios are numbers, the
// reference stress a stress, the laws' slopes degrees per unit of I_R; the
// cap's constrained modulus in MPa as E, its K0nc a ratio, p_p0 a stress).
std::string law_column_head(int index) {
    static constexpr const char* units[max_parameters - material_values] = {
        "-", "kPa", "-", "-", "-", "-", "-", "deg", "deg", "MPa", "-", "kPa"};
    return std::string(parameter_short_names[index]) + " [" + units[index - material_values] + "]";
}

// RFC 4180: a field with a comma, a quote or a line end is quoted, its quotes doubled.
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void append_line(std::string& text, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += ',';
        text += csv_field(fields[i]);
    }
    text += '\n';
}

} // namespace

bool read_folder_list(const std::string& path, std::vector<std::string>& folders) {
    try {
        OpenFile file(path, "r");
        textio::TextScanner scan(open_for_reading(file, path));
        char line[4096];
        while (scan.read_line(line, sizeof line)) {
            const auto words = words_of(line);
            if (words.empty() || words[0][0] == '#') continue;
            folders.push_back(words[0]);
        }
        return true;
    } catch (const KorvoError& e) {
        std::fprintf(stderr, "korvo: %s\n", e.what());
        return false;
    }
}

std::string exit_record_path(const std::string& folder, const std::string& identification) {
    return (fs::path(folder) / "GA" / (identification + ".exit.txt")).string();
}

std::string collect_table(const std::vector<std::string>& folders, std::vector<std::string>& errors) {
    std::vector<Row> rows;
    for (const std::string& folder : folders)
        for (Row& row : rows_of_folder(folder, errors)) rows.push_back(std::move(row));
    // The laws' and the cap's columns only as far as some identification
    // searched them, so that a table of 18-value identifications keeps its
    // columns and one of 27 has no empty cap columns.
    int columns = material_values;
    for (const Row& row : rows) columns = std::max(columns, std::min(row.values_recorded, max_parameters));
    std::vector<std::string> heads = {"folder",      "identification", "tests",           "status",
                                      "failed_step", "exit_code",      "best_generation", "best_objective"};
    for (int i = 0; i < columns; ++i)
        heads.emplace_back(i < material_values ? std::string(parameter_short_names[i]) : law_column_head(i));
    for (int i = 0; i < columns; ++i) heads.push_back(std::string(parameter_short_names[i]) + "_verdict");
    heads.emplace_back("correlated");
    heads.emplace_back("deviator_rms_percent");
    heads.emplace_back("reason");
    std::string text;
    append_line(text, heads);
    for (const Row& row : rows) {
        std::vector<std::string> fields = {row.folder,          row.identification, join(row.tests, ';'),
                                           row.status,          row.failed_step,    row.exit_code,
                                           row.best_generation, row.best_objective};
        fields.insert(fields.end(), row.parameters.begin(), row.parameters.begin() + columns);
        if (columns > void_ratio_parameter && !row.void_ratios.empty())
            fields[fields.size() - static_cast<std::size_t>(columns - void_ratio_parameter)] = row.void_ratios;
        fields.insert(fields.end(), row.verdicts.begin(), row.verdicts.begin() + columns);
        fields.push_back(row.correlated);
        fields.push_back(join(row.fit_errors, ';'));
        fields.push_back(row.reason);
        append_line(text, fields);
    }
    return text;
}

} // namespace korvo
