/*
 * Turns the words of a batch command line into a BatchArguments. declare_batch_options ties each
 * option to a field of that struct and gives its value check and help text; the table's parse then
 * applies them to the words. read_batch_arguments runs both steps and afterwards checks the rules
 * that span several options, which no single option's check can see. The result is an Outcome
 * together with the text to show for it.
 */
#include "batch_options.h"

#include "korvo_state.h"
#include "parameter_names.h"
#include "picture_format.h"
#include "several_starts.h"

namespace korvo::cli {

namespace {

constexpr const char* synopsis =
    "korvo --batch --exp FILE.exp.txt --fem FEM/NAME.INP --ga GA/NAME.GA [OPTION]...\n"
    "korvo --batch --exp A.exp.txt --fem FEM/A.INP --exp B.exp.txt --fem FEM/B.INP --ga GA/S.GA";

constexpr const char* batch_summary =
    "The identification without a window: the genetic search, the least-squares polish and the\n"
    "identifiability analysis around the best candidate. Several --exp/--fem pairs are a series of\n"
    "tests of one material, identified jointly (the i-th --fem belongs to the i-th --exp).";

// The exit codes and the 0.01 threshold stand here as plain text, so a change to either in the run
// must be repeated by hand. Ctrl-C sends SIGINT, signal 2, hence 128 + 2 = 130.
constexpr const char* batch_notes =
    "Ctrl-C (or SIGTERM, SIGUSR1, SIGHUP) ends the solver runs under way and keeps the engine's\n"
    "files: the same command with --continue goes on from the last candidate list.\n"
    "--report FILE: the tests, figures, identified values with their uncertainty and the fit; after\n"
    "an identification the best candidate is run once more for it, as --best runs it.\n"
    "exit codes: 0 done; 1 file error; 2 usage error; 3 the engine reported a failed step;\n"
    "            4 no candidate scored above 0.01, or the best candidate's solver run failed;\n"
    "            128 + N when stopped by signal N (Ctrl-C: 130), to be continued\n";

// Joins the short names with single spaces for the help of --profile. It reads the same array that
// the option's check searches, so the names offered and the names accepted cannot drift apart.
std::string parameter_list() {
    std::string names;
    for (const char* name : parameter_short_names) {
        if (!names.empty()) names += ' ';
        names += name;
    }
    return names;
}

} // namespace

// The pointer is to a string literal: it stays valid for the whole run and must not be freed.
const char* batch_synopsis() {
    return synopsis;
}

// The callbacks capture the arguments by reference, so the struct must outlive every use of the
// table that can call them.
void declare_batch_options(OptionTable& t, BatchArguments& a) {
    t.repeated(
        "--exp", "FILE.exp.txt", "a measured test file",
        [&a](const std::string& path) {
            a.exps.push_back(path);
            // The single path stays the first one given, while the list keeps them all: after
            // --exp A --exp B, exp is A and exps is {A, B}.
            a.exp = a.exps.front();
            return true;
        },
        "the measured test; repeated with --fem: a series of tests");
    t.repeated(
        "--fem", "FEM/NAME.INP", "the solver's main input",
        [&a](const std::string& path) {
            // Pairs are formed by position in the two lists, not by neighbourhood on the command
            // line: --exp A --exp B --fem FA --fem FB pairs A with FA and B with FB.
            a.fems.push_back(path);
            a.fem = a.fems.front();
            return true;
        },
        "the solver's main input of the test of the --exp of that rank");
    t.value("--ga", "GA/NAME.GA", "the engine's settings file", any_text(a.ga),
            "the engine's settings: search ranges, population and generations");
    t.flag("--effective", a.effective, true, "score effective stresses (an undrained test)");
    t.flag("--volumetric", a.volumetric, true, "drained test: also score the volumetric strain (column 4)");
    t.flag("--continue", a.resume, true, "go on with the identification this GA file has begun");
    t.flag("--best", a.best, true, "run the best candidate found so far and write its best-fit table");
    t.flag("--fresh", a.fresh, true, "start afresh; an earlier run's files go to GA/NAME.archive-DATE/");
    // The upper bound is 2^63 - 1, the largest signed 64-bit integer.
    t.value("--seed", "N", "a non-negative integer", whole_number(a.seed, 0, 9223372036854775807LL),
            "the engine's seed: the same seed repeats a run exactly");
    t.value("--timeout", "SECONDS", "a positive number of seconds", positive_real(a.timeout),
            "a solver run that takes longer is ended and scores 0 (default 600)");
    // The bounds are passed twice, once for the wording and once for the check; change both
    // together or the message will misstate what is accepted. The same holds for --polish-runs and
    // --starts.
    t.value("--jobs", "N", whole_number_from(1, max_candidates), whole_number(a.jobs, 1, max_candidates),
            "solver runs side by side (default: one per usable core)");
    t.value("--plot", "FILE.png|.svg|.pdf", "a picture file", any_text(a.plot),
            "the measured and best simulated curves; the suffix tells the kind");
    t.value("--report", "FILE.html|.pdf", "a report file", any_text(a.report),
            "a report of the best candidate, HTML or PDF by the suffix");
    t.value(
        "--profile", "NAME", "a parameter name (" + parameter_list() + ")",
        [&a](const std::string& name) {
            // The comparison is exact, including upper and lower case. An unknown name returns
            // false and leaves the profile field untouched.
            for (const char* known : parameter_short_names)
                if (name == known) {
                    a.profile = name;
                    return true;
                }
            return false;
        },
        "a profile of one parameter in the identifiability analysis");
    // This switch, like --no-polish and --no-serve, stores false, so its field has to start out
    // true for the option to make a difference.
    t.flag("--no-identifiability", a.identifiability, false, "no identifiability analysis after the run");
    t.flag("--no-polish", a.polish, false, "no least-squares polish after the genetic search");
    t.value("--polish-runs", "N", whole_number_from(2, 10000), whole_number(a.polish_runs, 2, 10000),
            "polish cap: N solver runs per free parameter + 1 (default 64)");
    t.value("--starts", "K", whole_number_from(1, max_starts), whole_number(a.starts, 1, max_starts),
            "K independent searches in starts/<k>/, the best kept (default 1)");
    t.flag("--no-serve", a.serve, false, "a solver process per candidate instead of solver servers");
    t.notes(batch_notes);
}

// Start with a fresh struct: the --exp and --fem callbacks append, so paths left from an earlier
// call would be counted and paired again.
Outcome read_batch_arguments(const std::vector<std::string>& words, BatchArguments& a, Drawing drawing,
                             std::string& text) {
    OptionTable table("--batch", synopsis, batch_summary);
    declare_batch_options(table, a);
    Outcome outcome = table.parse(words);
    // The rules between options apply only when the words themselves parsed. Help therefore works
    // without the three required files, and a refusal from the parser keeps its own message.
    if (outcome == Outcome::run) {
        // The first broken rule gives the message. Two --exp with one --fem fail the size
        // comparison (2 against 1); the three mode flags are added as integers, so --continue with
        // --best gives 2 and is refused. File kinds are checked before the drawing support, so a
        // wrong suffix is reported even by a program that cannot draw.
        if (a.exp.empty() || a.fem.empty() || a.ga.empty())
            outcome = table.refuse("--exp, --fem and --ga are required");
        else if (a.volumetric && a.effective)
            outcome = table.refuse("--volumetric scores a drained test; it excludes --effective");
        else if (a.exps.size() != a.fems.size())
            outcome = table.refuse("every --exp needs its --fem (the i-th --fem belongs to the i-th --exp)");
        else if (a.resume + a.best + a.fresh > 1)
            outcome = table.refuse("--continue, --best and --fresh exclude each other");
        else if (!a.plot.empty() && !picture_path_problem(a.plot, "--plot").empty())
            outcome = table.refuse(picture_path_problem(a.plot, "--plot"));
        else if (!a.report.empty() && !report_path_problem(a.report).empty())
            outcome = table.refuse(report_path_problem(a.report));
        else if (!a.report.empty() && !drawing.report)
            outcome = table.refuse(
                "--report needs the window's chart drawing, which this program was built without");
        else if (!a.plot.empty() && !drawing.plot)
            outcome =
                table.refuse("--plot needs the window's chart drawing, which this program was built without");
    }
    // After a successful parse the text is also set, from message(); callers should decide by the
    // outcome, not by whether the text is empty.
    text = outcome == Outcome::help ? table.help() : table.message();
    return outcome;
}

} // namespace korvo::cli
