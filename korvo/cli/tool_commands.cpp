// The tools' commands: each reads its options (tool_options.h) and hands
// the request to the tool's code in batch/. Usage errors exit 2, file
// errors 1; the help goes to standard output.
#include "collect.h"
#include "estimate_command.h"
#include "import_table.h"
#include "make_exp.h"
#include "new_test.h"
#include "tool_options.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace korvo {

namespace {

// Index 0 is taken as a real word, so argv must not begin with the program name.
std::vector<std::string> words_of(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// 0 for help, 2 for a usage error (after printing), -1 to run.
int answered(cli::Outcome outcome, const std::string& text) {
    // Both exit codes are zero or more, which leaves -1 free to mean "go on"; the callers test for
    // code >= 0.
    if (outcome == cli::Outcome::run) return -1;
    std::fputs(text.c_str(), outcome == cli::Outcome::help ? stdout : stderr);
    return outcome == cli::Outcome::help ? 0 : 2;
}

// The tool's report on standard output, or its error on standard error (exit 1).
int reported(const std::string& error, const std::string& report) {
    // An empty error means success. When there is an error, the report is dropped, even if the
    // tool has already filled it.
    if (!error.empty()) {
        std::fprintf(stderr, "korvo: %s\n", error.c_str());
        return 1;
    }
    std::fputs(report.c_str(), stdout);
    return 0;
}

} // namespace

int run_make_exp(int argc, char** argv) {
    MakeExpRequest request;
    std::string text;
    if (const int code = answered(cli::read_make_exp(words_of(argc, argv), request, text), text); code >= 0)
        return code;
    // This tool has no report, so success prints nothing.
    return reported(make_experimental_file(request), "");
}

int run_import(int argc, char** argv) {
    ImportRequest request;
    std::string text;
    if (const int code = answered(cli::read_import(words_of(argc, argv), request, text), text); code >= 0)
        return code;
    // Set after the options are read; the tool gets the stream itself, while its report comes back
    // as text and is printed at the end.
    request.mapping_out = stdout;
    std::string report;
    const std::string error = import_table(request, report);
    return reported(error, report);
}

int run_new_test(int argc, char** argv) {
    NewTestCommand command;
    std::string text;
    if (const int code = answered(cli::read_new_test(words_of(argc, argv), command, text), text); code >= 0)
        return code;
    std::string report;
    // Words to widen turn the command into a change of the ranges in request.dir; without them a
    // new test is made.
    const std::string error = command.widen.empty()
                                  ? make_new_test(command.request, report)
                                  : widen_ranges(command.request.dir, command.widen, report);
    return reported(error, report);
}

int run_estimate(int argc, char** argv) {
    EstimateRequest request;
    std::string text;
    if (const int code = answered(cli::read_estimate(words_of(argc, argv), request, text), text); code >= 0)
        return code;
    return run_estimate(request);
}

int run_collect(int argc, char** argv) {
    std::vector<std::string> words;
    // Skips the program name and drops the mode word wherever it stands, so a whole command line
    // works as well as one from which the mode word was already removed.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--collect") != 0) words.emplace_back(argv[i]);
    CollectRequest request;
    std::string text;
    if (const int code = answered(cli::read_collect(words, request, text), text); code >= 0) return code;
    std::vector<std::string> folders;
    // A list file is expanded in its place among the folders, so their order follows the command
    // line. A list that cannot be read ends the run before any of the table is printed.
    for (const FolderSource& source : request.sources) {
        if (!source.list)
            folders.push_back(source.path);
        else if (!read_folder_list(source.path, folders))
            return 1;
    }
    std::vector<std::string> errors;
    const std::string table = collect_table(folders, errors);
    // Errors do not hold back the table: it goes to standard output and they go to standard error,
    // so a redirected CSV holds no messages. One error is enough for exit code 1.
    std::fwrite(table.data(), 1, table.size(), stdout);
    for (const std::string& error : errors) std::fprintf(stderr, "korvo: %s\n", error.c_str());
    return errors.empty() ? 0 : 1;
}

} // namespace korvo
