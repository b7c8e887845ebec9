/*
 * Declares the workbench's command line on an OptionTable and reads it into a WindowOptions.
 * Declaring stands apart from reading, so another table can carry the same options. Callbacks
 * write straight into the options object, and where they check their words they do so before
 * storing anything. Fields of options not given keep the defaults of WindowOptions.
 */
#include "window_options.h"

#include "korvo_state.h"
#include "number_text.h"

namespace korvo::cli {

namespace {

constexpr const char* synopsis =
    "korvo [--window] [--classic] [--open DIR | --open EXP.exp.txt FEM/NAME.INP GA/NAME.GA] [--start]\n"
    "      [--add EXP FEM]... [--seed N] [--jobs N] [--no-serve] [--quit-when-done]\n"
    "      [--identifiability] [--screenshot FILE.png SECONDS|done]";

constexpr const char* summary =
    "The workbench: the measured and simulated curves, the parameters and the identification's\n"
    "progress (--classic: the form of the original program). Toolkit options such as\n"
    "-platform offscreen pass through to Qt.";

} // namespace

const char* window_synopsis() {
    return synopsis;
}

// The callbacks hold w by reference, so it must outlive every parse of t.
void declare_window_options(OptionTable& t, WindowOptions& w) {
    t.group_of(
        "--open", "DIR | EXP.exp.txt FEM/NAME.INP GA/NAME.GA", 1, 3,
        "a folder made by --new-test, or EXP.exp.txt FEM/NAME.INP GA/NAME.GA",
        [&w](const std::vector<std::string>& files) {
            // One word is a folder, three are the test, solver input and engine settings. Two
            // words lie within the declared range of 1 to 3 and have to be refused here.
            if (files.size() == 1) {
                w.folder = files[0];
                return true;
            }
            if (files.size() != 3) return false;
            w.exp = files[0];
            w.fem = files[1];
            w.ga = files[2];
            return true;
        },
        "open a folder made by --new-test (as its printed command scores it), or a test, solver input "
        "and engine settings");
    t.group(
        "--add", "EXP FEM", 2, "EXP.exp.txt FEM/NAME.INP",
        [&w](const std::vector<std::string>& files) {
            w.further.emplace_back(files[0], files[1]);
            return true;
        },
        "after --open: one more test of a series (repeatable)");
    t.flag("--start", w.start, true, "press Start once the files are open");
    t.flag("--classic", w.classic, true, "the fixed form of the original program instead of the workbench");
    // Accepted seeds start at 0, so the default -1 still tells that none was given; in the same
    // way jobs 0 lies below the smallest accepted value, 1.
    t.value("--seed", "N", "a non-negative integer", whole_number(w.seed, 0, 2147483647),
            "the engine's seed: the same seed repeats a run exactly");
    t.value("--jobs", "N", whole_number_from(1, max_candidates), whole_number(w.jobs, 1, max_candidates),
            "solver runs side by side (default: the usable cores; --classic: 1)");
    t.flag("--no-serve", w.serve, false, "a solver process per candidate instead of solver servers");
    t.flag("--quit-when-done", w.quit_when_done, true, "end the program when the identification ends");
    t.flag("--identifiability", w.identifiability, true,
           "the identifiability analysis after the run (no --start: at once)");
    t.group(
        "--screenshot", "FILE.png SECONDS|done", 2, "FILE.png and a number of seconds or done",
        [&w](const std::vector<std::string>& words) {
            // "shot.png 2.5" stores a delay of 2.5 s and clears the flag that an earlier "done"
            // may have set. "shot.png -1" is refused with nothing stored, because the file name is
            // written last.
            double seconds = 0.0;
            if (words[1] == "done") {
                w.screenshot_when_done = true;
            } else if (parse_real(words[1], seconds) && seconds >= 0.0) {
                w.screenshot_when_done = false;
                w.screenshot_after_s = seconds;
            } else {
                return false;
            }
            w.screenshot = words[0];
            return true;
        },
        "save the window's picture after SECONDS or at the end, quit");
    t.let_through_single_dash(w.toolkit);
}

Outcome read_window_options(const std::vector<std::string>& words, WindowOptions& w, std::string& text,
                            const std::vector<std::string>& mode_words) {
    OptionTable table("", synopsis, summary);
    declare_window_options(table, w);
    // Has to come before parse, which is where an unknown option is met.
    table.suggest_also(mode_words);
    const Outcome outcome = table.parse(words);
    text = outcome == Outcome::help ? table.help() : table.message();
    return outcome;
}

} // namespace korvo::cli
