/*
 * Turns the command line into one call. A version request is answered first; otherwise the
 * leftmost mode word picks a row of the modes table and is taken out, and the row's command gets
 * the words that are left. The row without a command is the workbench, whose options are read here
 * before the window function handed in by the caller is run. The general help is built from the
 * same table, so a new row is both dispatched and listed.
 */
#include "modes.h"

#include "batch_mode.h"
#include "batch_options.h"
#include "collect.h"
#include "estimate_command.h"
#include "import_table.h"
#include "make_exp.h"
#include "new_test.h"
#include "tool_options.h"

#include "build_version.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace korvo::cli {

namespace {

// Commands of the modes take the words without the mode word.
using Command = int (*)(int argc, char** argv);

// The batch mode keeps its command whole, mode word included, for the
// report's header.
int batch_command(int argc, char** argv) {
    // The mode word always comes second here, wherever it stood: "korvo --seed 7 --batch" is
    // handed on as korvo --batch --seed 7.
    std::vector<char*> with_program{const_cast<char*>("korvo"), const_cast<char*>("--batch")};
    with_program.insert(with_program.end(), argv, argv + argc);
    return run_batch(static_cast<int>(with_program.size()), with_program.data());
}

int collect_command(int argc, char** argv) {
    // run_collect starts reading at index 1, so without a program name in front the first folder
    // would be lost.
    std::vector<char*> with_program{const_cast<char*>("korvo")};
    with_program.insert(with_program.end(), argv, argv + argc);
    return run_collect(static_cast<int>(with_program.size()), with_program.data());
}

// A null command marks the workbench, which needs the window function and so cannot be called
// through Command.
struct Mode {
    const char* word;
    const char* brief;
    const char* (*synopsis)();
    Command command;
};

const Mode modes[] = {
    {"--window", "the workbench (also without a mode word)", window_synopsis, nullptr},
    {"--batch", "the identification without a window", batch_synopsis, batch_command},
    {"--make-exp", "a synthetic measured test from a solver's triaxial table", make_exp_synopsis,
     run_make_exp},
    {"--import", "a measured test file from a laboratory table", import_synopsis, run_import},
    {"--new-test", "a working folder for a measured test", new_test_synopsis, run_new_test},
    {"--estimate", "first estimates and search ranges of a measured test", estimate_synopsis, run_estimate},
    {"--collect", "the results of many working folders as one CSV table", collect_synopsis, collect_command},
};

constexpr const char* exit_codes =
    "exit codes: 0 done; 1 file error; 2 usage error; 3 the engine reported a failed step;\n"
    "            4 no candidate scored above 0.01, or the best candidate's solver run failed;\n"
    "            128 + N when stopped by signal N (Ctrl-C: 130), to be continued\n";

int run_window_mode(const std::vector<std::string>& words, bool mode_word_given, WindowRunner window,
                    const char* program) {
    WindowOptions options;
    std::string text;
    // --version has no row in the table, so it is put in by hand.
    std::vector<std::string> mode_words = {"--version"};
    for (const Mode& mode : modes) mode_words.emplace_back(mode.word);
    const Outcome outcome = read_window_options(words, options, text, mode_words);
    if (outcome == Outcome::help) {
        // Plain "korvo --help" lists the modes; "korvo --window --help" prints the workbench's own
        // options.
        std::fputs((mode_word_given ? text : modes_overview()).c_str(), stdout);
        return 0;
    }
    if (outcome == Outcome::refused) {
        std::fputs(text.c_str(), stderr);
        return 2;
    }
    // Tested only after the options are read, so help and usage errors are answered the same with
    // or without a window.
    if (window == nullptr) {
        std::fprintf(stderr,
                     "korvo: the window is not built in this program; use korvo --batch (see --help)\n");
        return 2;
    }
    // The pointers lead into options.toolkit, which lives until the window returns. The closing
    // null is not counted: two toolkit words make four entries and a count of 3.
    std::vector<char*> toolkit{const_cast<char*>(program)};
    for (std::string& word : options.toolkit) toolkit.push_back(word.data());
    toolkit.push_back(nullptr);
    return window(options, static_cast<int>(toolkit.size()) - 1, toolkit.data());
}

} // namespace

std::string version_line() {
    return std::string("korvo ") + build_version::release + ", " + build_version::commit;
}

std::string modes_overview() {
    std::string text;
    bool first = true;
    for (const Mode& mode : modes) {
        const std::string synopsis = mode.synopsis();
        text += (first ? "usage: " : "       ") + synopsis.substr(0, synopsis.find('\n')) + "\n";
        first = false;
    }
    text += "       korvo --help | --version\n\nmodes:\n";
    for (const Mode& mode : modes) {
        std::string row = std::string("  ") + mode.word;
        // Briefs start at column 16: "  --batch" is 9 characters and gets 7 spaces. A word too
        // long for the column still gets two.
        row.append(row.size() < 16 ? 16 - row.size() : 2, ' ');
        text += row + mode.brief + "\n";
    }
    text += "korvo MODE --help describes every option of a mode (korvo --window --help: the workbench's).\n";
    text += exit_codes;
    return text;
}

int run_command_line(int argc, char** argv, WindowRunner window) {
    std::vector<std::string> words(argv + 1, argv + argc);
    for (const std::string& word : words) {
        if (word == "--") break;
        if (word == "--version") {
            std::printf("%s\n", version_line().c_str());
            return 0;
        }
    }
    // Words are the outer loop, so the place on the command line decides, not the order of the
    // table. A second mode word stays in rest, for the chosen mode to judge.
    for (std::size_t at = 0; at < words.size(); ++at) {
        for (const Mode& mode : modes) {
            if (words[at] != mode.word) continue;
            std::vector<std::string> rest = words;
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(at));
            if (mode.command == nullptr) return run_window_mode(rest, true, window, argv[0]);
            // The commands get no program name: their argv[0] is the first word after the mode
            // word is removed. The pointers stay valid because rest outlives the call.
            std::vector<char*> pointers;
            for (std::string& word : rest) pointers.push_back(word.data());
            pointers.push_back(nullptr);
            return mode.command(static_cast<int>(rest.size()), pointers.data());
        }
    }
    return run_window_mode(words, false, window, argv[0]);
}

} // namespace korvo::cli
