#include "child_log.h"

#include <fstream>
#include <vector>

namespace korvo {

namespace {

// A quoted line stays readable in a message box and on a terminal.
constexpr std::size_t longest_quote = 300;

std::string trimmed(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    return line.substr(start);
}

// Where the error text starts on the line, or npos. The solver's reading
// lines carry the file name before their error ("Reading mesh : <file>Error
// in ..."), so the quote starts at the error word.
std::size_t error_start(const std::string& line, const std::string& program) {
    if (!program.empty() && line.rfind(program + ": ", 0) == 0) return 0;
    if (line.rfind("Cannot ", 0) == 0) return 0;
    for (const char* mark : {"Error!", "Error in ", "ERROR"}) {
        const std::size_t at = line.find(mark);
        if (at != std::string::npos) return at;
    }
    return std::string::npos;
}

} // namespace

std::string engine_log_name(const std::string& ga_dir, const std::string& ga_name) {
    return ga_dir + ga_name + ".dorn.log";
}

std::string solver_log_name(const std::string& fem_dir, const std::string& fem_name) {
    return fem_dir + fem_name + ".kestrin.log";
}

std::string first_error_line(const std::string& log_path, const std::string& program) {
    std::ifstream in(log_path, std::ios::binary);
    if (!in) return std::string();
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(trimmed(line));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t at = error_start(lines[i], program);
        if (at == std::string::npos) continue;
        std::string quote = lines[i].substr(at);
        // The solver's reason follows its error line and ends with "Exit.".
        std::string reason, last;
        for (std::size_t k = i + 1; k < lines.size() && k <= i + 4; ++k) {
            if (lines[k] == "Exit.") {
                reason = last;
                break;
            }
            if (!lines[k].empty()) last = lines[k];
        }
        if (!reason.empty() && reason != quote) quote += " - " + reason;
        if (quote.size() > longest_quote) quote = quote.substr(0, longest_quote) + "...";
        return quote;
    }
    return std::string();
}

std::string describe_solver_failure(const std::string& candidate, int exit_code, const std::string& log_path,
                                    const std::string& missing) {
    std::string text = candidate + ": the solver ";
    if (exit_code != 0) {
        text += "ended with exit status " + std::to_string(exit_code);
        // The solver's own codes are small negative numbers: -3 arrives as 253.
        if (exit_code > 128 && exit_code < 256) text += " (" + std::to_string(exit_code - 256) + ")";
        if (exit_code == solver_exit_non_finite) text += ", a stage ended on a non-finite solution";
    } else {
        text += "ended without writing " + missing;
    }
    const std::string said = first_error_line(log_path, "kestrin");
    if (!said.empty()) text += ": \"" + said + "\"";
    // A job folder's log is handed over to FEM/ (where the last run's
    // stays) and the folder emptied: only FEM/'s own log is worth naming.
    if (log_path.find("/.jobs/") != std::string::npos) return text + "; the candidate scored 0";
    return text + "; the candidate scored 0 (its output: " + log_path + ")";
}

} // namespace korvo
