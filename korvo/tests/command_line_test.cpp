// korvo's command line: command lines read into each mode's options, or
// refused with a message that names the option and what it needs; every
// mode's help naming every option it takes.
#include "batch_options.h"
#include "modes.h"
#include "number_text.h"
#include "program_run.h"
#include "tool_options.h"
#include "window_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korvo::cli::Outcome;
using korvo_test::korvo_run;
using korvo_test::ProgramRun;
using korvo_test::TempDir;

// Splits at white space only, without a shell's quoting, so no word of a case can hold a blank. An
// empty line gives no words at all, which is how the --collect case with "" asks for the refusal
// of a missing folder.
std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The three required options of a batch run. The blank at the end lets a case append its own
// option directly, as in files + "--seed 7".
const std::string files = "--exp a.exp.txt --fem FEM/a.INP --ga GA/a.GA ";

// A command line, and either a check of what was read or the start of the
// message's first line after "korvo: --batch: ".
template <typename Options> struct Case {
    // Also the trace label of the case in a failure report.
    std::string line;
    std::function<void(const Options&)> check; // empty: the line is refused
    // Compared with the whole first line after the prefix, so a message with words left over at
    // its end fails as well. Cases that are read leave it out.
    std::string refusal = "";
};

// Runs one reader over a table of cases. Callers name Options explicitly, because a table written
// in braces as the argument gives the compiler nothing to deduce the type from.
template <typename Options>
void run_cases(const std::vector<Case<Options>>& cases,
               Outcome (*read)(const std::vector<std::string>&, Options&, std::string&),
               const std::string& prefix) {
    for (const Case<Options>& c : cases) {
        SCOPED_TRACE(c.line);
        // New options for each case: the checks of defaults hold only if nothing stays behind from
        // the line before.
        Options options;
        std::string text;
        const Outcome outcome = read(words_of(c.line), options, text);
        // A case written with {} in this place holds an empty function, which counts as false and
        // so selects the refusal branch.
        if (c.check) {
            // A wrong outcome leaves run_cases at once, so the later cases of the table do not
            // run. An ASSERT inside a case's own check leaves only that check.
            ASSERT_EQ(outcome, Outcome::run) << text;
            c.check(options);
        } else {
            ASSERT_EQ(outcome, Outcome::refused);
            // Without a newline, find returns npos and substr takes the whole text, so a message
            // of one line is compared too.
            EXPECT_EQ(text.substr(0, text.find('\n')), prefix + c.refusal);
            // The usage has to begin on a line of its own below the message; the newline in the
            // search makes sure of that.
            EXPECT_NE(text.find("\nusage: korvo"), std::string::npos) << text;
        }
    }
}

// Brings the batch reader to the three parameters that run_cases calls with. The pair {true, true}
// says that pictures and reports can be written, so that --plot and --report are judged by their
// suffix and not refused outright.
Outcome read_batch(const std::vector<std::string>& words, korvo::BatchArguments& a, std::string& text) {
    return korvo::cli::read_batch_arguments(words, a, {true, true}, text);
}

TEST(CommandLine, BatchOptionsAreReadOrRefusedByName) {
    using A = korvo::BatchArguments;
    // Values are given both as a word of their own and after "=", since both spellings must lead
    // to the same field. The refusals come in two forms: a value that is missing ends the message
    // at what is needed, a value that is wrong is quoted after "not".
    const std::vector<Case<A>> cases = {
        {files + "--seed 7 --jobs=3 --timeout=2.5 --starts 4 --polish-runs=8",
         [](const A& a) {
             EXPECT_EQ(a.seed, 7);
             EXPECT_EQ(a.jobs, 3);
             EXPECT_EQ(a.timeout, 2.5);
             EXPECT_EQ(a.starts, 4);
             EXPECT_EQ(a.polish_runs, 8);
             EXPECT_EQ(a.ga, "GA/a.GA");
         }},
        // The defaults where nothing is said.
        {files,
         [](const A& a) {
             // The defaults -1 for the seed and 0 for the jobs lie outside what the options accept
             // (non-negative, and 1 to 100), so neither can be mistaken for a value that was
             // typed.
             EXPECT_EQ(a.seed, -1);
             EXPECT_EQ(a.jobs, 0);
             EXPECT_EQ(a.timeout, 600.0);
             EXPECT_EQ(a.starts, 1);
             EXPECT_TRUE(a.polish && a.serve && a.identifiability);
             EXPECT_FALSE(a.effective || a.volumetric || a.resume || a.best || a.fresh);
         }},
        // The mode's options may stand before the files, "=" joins a value.
        {"--no-serve --no-polish --no-identifiability --effective --continue --profile=phip --plot=fit.png " +
             files,
         [](const A& a) {
             // One check over several flags: it fails as soon as one of the three is still on.
             // Polish, serve and identifiability are on by default, so this shows that each --no-
             // word turned its flag off.
             EXPECT_FALSE(a.serve || a.polish || a.identifiability);
             EXPECT_TRUE(a.effective && a.resume);
             EXPECT_EQ(a.profile, "phip");
             EXPECT_EQ(a.plot, "fit.png");
         }},
        // A series: the pairs in order, the first pair the main test.
        {"--exp A.exp.txt --exp=B.exp.txt --fem FEM/A.INP --ga GA/s.GA --fem FEM/B.INP",
         [](const A& a) {
             // The i-th --exp belongs to the i-th --fem even with --ga standing between them, so
             // each list must keep the order of the command line. The single fields exp and fem
             // repeat the first entry of each list.
             EXPECT_EQ(a.exps, (std::vector<std::string>{"A.exp.txt", "B.exp.txt"}));
             EXPECT_EQ(a.fems, (std::vector<std::string>{"FEM/A.INP", "FEM/B.INP"}));
             EXPECT_EQ(a.exp, "A.exp.txt");
             EXPECT_EQ(a.fem, "FEM/A.INP");
         }},
        // The last of a repeated single option counts.
        {files + "--seed 1 --seed 2", [](const A& a) { EXPECT_EQ(a.seed, 2); }},
        {files + "--seed", {}, "--seed needs a non-negative integer"},
        {files + "--jobs", {}, "--jobs needs a whole number from 1 to 100"},
        {files + "--seed=-3", {}, "--seed needs a non-negative integer, not \"-3\""},
        {files + "--jobs 101", {}, "--jobs needs a whole number from 1 to 100, not \"101\""},
        {files + "--starts=0", {}, "--starts needs a whole number from 1 to 20, not \"0\""},
        {files + "--polish-runs 3.5", {}, "--polish-runs needs a whole number from 2 to 10000, not \"3.5\""},
        {files + "--timeout 0", {}, "--timeout needs a positive number of seconds, not \"0\""},
        {files + "--timeout=nan", {}, "--timeout needs a positive number of seconds, not \"nan\""},
        {files + "--profile phi",
         {},
         "--profile needs a parameter name (rho E nu Kw phi0 c0 kf1 kf2 phip kc1 kc2 cp kf3 phir kc3 cr psif "
         "psir m p_ref e0 e_max e_min Q R a_phi a_psi E_oed K0nc p_p0), "
         "not \"phi\""},
        // A value that is an option word is taken as the value, and refused as one.
        {files + "--seed --jobs 2", {}, "--seed needs a non-negative integer, not \"--jobs\""},
        {files + "--frobnicate", {}, "unknown option \"--frobnicate\""},
        // A flag's value, where one is written, says whether it is given.
        {files + "--effective=false --no-polish=true",
         [](const A& a) {
             // The value applies to the option word as written: --no-polish=true turns polish off,
             // while --effective=false leaves effective off.
             EXPECT_FALSE(a.effective);
             EXPECT_FALSE(a.polish);
         }},
        {files + "--effective=maybe", {}, "--effective takes no value, or true or false, not \"maybe\""},
        {files + "--frobnicate=3", {}, "unknown option \"--frobnicate\""},
        {files + "--polish-run=3", {}, "unknown option \"--polish-run\" (did you mean --polish-runs?)"},
        {files + "--sede 3", {}, "unknown option \"--sede\" (did you mean --seed?)"},
        {files + "stray", {}, "unexpected argument \"stray\""},
        {"--exp a.exp.txt --fem FEM/a.INP", {}, "--exp, --fem and --ga are required"},
        {files + "--exp b.exp.txt",
         {},
         "every --exp needs its --fem (the i-th --fem belongs to the i-th --exp)"},
        {files + "--best --fresh", {}, "--continue, --best and --fresh exclude each other"},
        {files + "--volumetric --effective",
         {},
         "--volumetric scores a drained test; it excludes --effective"},
        // Pictures and reports by their suffix, refused before anything runs when it names no kind.
        {files + "--plot=fit.SVG --report r.pdf",
         [](const A& a) {
             // The suffix is matched whatever its case, and the path is kept as typed: fit.SVG is
             // accepted and does not become fit.svg.
             EXPECT_EQ(a.plot, "fit.SVG");
             EXPECT_EQ(a.report, "r.pdf");
         }},
        {files + "--plot fit.jpg",
         {},
         "--plot fit.jpg: the picture's kind is told by its suffix: .png, .svg or .pdf"},
        {files + "--report r.docx",
         {},
         "--report r.docx: the report's kind is told by its suffix: .html or .pdf"},
    };
    run_cases<A>(cases, read_batch, "korvo: --batch: ");
}

// The same options that the table above accepts, read with less ability to draw. The refusal then
// depends on what the caller says can be written, not on the suffix, which is a valid one in both
// calls.
TEST(CommandLine, PicturesAndReportsAreRefusedWithoutTheirWriters) {
    korvo::BatchArguments a;
    std::string text;
    // The second flag stands for reports: with {true, false} a report is refused although the
    // first flag is still set.
    EXPECT_EQ(korvo::cli::read_batch_arguments(words_of(files + "--report r.html"), a, {true, false}, text),
              Outcome::refused);
    EXPECT_NE(text.find("--report needs the window's chart drawing"), std::string::npos) << text;
    // A second set of options, so that a report path read by the first call cannot be what gets
    // the second one refused.
    korvo::BatchArguments b;
    // The braces leave the flags at their defaults, and with those --plot is refused.
    EXPECT_EQ(korvo::cli::read_batch_arguments(words_of(files + "--plot fit.png"), b, {}, text),
              Outcome::refused);
    EXPECT_NE(text.find("--plot needs the window's chart drawing"), std::string::npos) << text;
}

// Gives the window reader the same form as read_batch, so that run_cases can call either through
// one function pointer type.
Outcome read_window(const std::vector<std::string>& words, korvo::WindowOptions& w, std::string& text) {
    return korvo::cli::read_window_options(words, w, text);
}

TEST(CommandLine, WindowOptionsAreReadOrRefusedByName) {
    using W = korvo::WindowOptions;
    // How many words follow --open decides what they mean: one is a folder, three are the files of
    // a test, and two are refused with both words quoted. The seed 2147483648 is 2^31, one more
    // than a signed 32-bit integer holds, and must be refused, not wrapped to a negative number.
    const std::vector<Case<W>> cases = {
        {"--open a.exp.txt FEM/a.INP GA/a.GA --add b.exp.txt FEM/b.INP --add c.exp.txt FEM/c.INP --start "
         "--jobs=2",
         [](const W& w) {
             EXPECT_EQ(w.exp, "a.exp.txt");
             EXPECT_EQ(w.fem, "FEM/a.INP");
             EXPECT_EQ(w.ga, "GA/a.GA");
             // The size is asserted before further[1] is read; with fewer entries the check ends
             // here and does not index past the end.
             ASSERT_EQ(w.further.size(), 2u);
             EXPECT_EQ(w.further[1].first, "c.exp.txt");
             EXPECT_EQ(w.further[1].second, "FEM/c.INP");
             EXPECT_TRUE(w.start);
             EXPECT_EQ(w.jobs, 2);
         }},
        {"--screenshot shot.png done --identifiability --quit-when-done --classic --no-serve --seed=5",
         [](const W& w) {
             // The second word of --screenshot is either "done" or a number of seconds. "done"
             // sets the flag checked next; the case after this one gives 2.5, which leaves the
             // flag off and sets the delay.
             EXPECT_EQ(w.screenshot, "shot.png");
             EXPECT_TRUE(w.screenshot_when_done && w.identifiability && w.quit_when_done && w.classic);
             EXPECT_FALSE(w.serve);
             EXPECT_EQ(w.seed, 5);
         }},
        {"--screenshot shot.png 2.5",
         [](const W& w) {
             EXPECT_FALSE(w.screenshot_when_done);
             EXPECT_EQ(w.screenshot_after_s, 2.5);
         }},
        // The toolkit's own options pass through to it, with their values.
        {"-platform offscreen --start -style fusion",
         [](const W& w) {
             // "offscreen" and "fusion" have no dash of their own, yet they must travel with the
             // option before them, or they would be left over as stray arguments. --start stands
             // between the two pairs and is still taken by korvo itself.
             EXPECT_EQ(w.toolkit, (std::vector<std::string>{"-platform", "offscreen", "-style", "fusion"}));
             EXPECT_TRUE(w.start);
         }},
        // One word: a folder made by --new-test, as its printed command scores it.
        {"--open work/TMD12 --start --quit-when-done",
         [](const W& w) {
             EXPECT_EQ(w.folder, "work/TMD12");
             // With a single word the file fields stay empty, so the code that opens the test can
             // tell a folder from a set of files.
             EXPECT_TRUE(w.exp.empty());
             EXPECT_TRUE(w.start && w.quit_when_done);
         }},
        {"--open a.exp.txt FEM/a.INP",
         {},
         "--open needs a folder made by --new-test, or EXP.exp.txt FEM/NAME.INP GA/NAME.GA, not \"a.exp.txt\" "
         "\"FEM/a.INP\""},
        {"--open=a.exp.txt FEM/a.INP",
         {},
         "--open needs a folder made by --new-test, or EXP.exp.txt FEM/NAME.INP GA/NAME.GA, not \"a.exp.txt\" "
         "\"FEM/a.INP\""},
        {"--screenshot shot.png soon",
         {},
         "--screenshot needs FILE.png and a number of seconds or done, not "
         "\"shot.png\" \"soon\""},
        {"--seed 2147483648", {}, "--seed needs a non-negative integer, not \"2147483648\""},
        {"--jobs", {}, "--jobs needs a whole number from 1 to 100"},
        {"--frobnicate", {}, "unknown option \"--frobnicate\""},
    };
    // The workbench has no mode word, so its messages start with the program's name alone.
    run_cases<W>(cases, read_window, "korvo: ");
}

// One table for each of the five tools, all through run_cases, with the tool's own mode word in
// the expected prefix. A prefix that names another tool fails every refusal of that table.
TEST(CommandLine, ToolOptionsAreReadOrRefusedByName) {
    using I = korvo::ImportRequest;
    run_cases<I>(
        {
            {"lab.csv out.exp.txt --height=76 --radius 19 --back-pressure -20 --map=q=Deviator --map u=PWP",
             [](const I& r) {
                 EXPECT_EQ(r.table_path, "lab.csv");
                 EXPECT_EQ(r.out_path, "out.exp.txt");
                 // 76.0, like the other numbers compared exactly here, is the same decimal as on
                 // the command line, so reading it must give the very same double and no tolerance
                 // is needed.
                 EXPECT_EQ(r.height_mm, 76.0);
                 EXPECT_EQ(r.back_pressure, I::BackPressure::value);
                 // "-20" starts with a dash but follows an option that needs a value, so it is
                 // taken as the value and not as an unknown option.
                 EXPECT_EQ(r.back_pressure_kpa, -20.0);
                 ASSERT_EQ(r.maps.size(), 2u);
                 // --map=q=Deviator is divided twice: the first "=" ends the option word, the next
                 // one parts the quantity q from the heading Deviator. --map u=PWP needs only the
                 // second division. Repeated --map options add up, where a repeated --seed
                 // replaces the one before.
                 EXPECT_EQ(r.maps[0].first, "q");
                 EXPECT_EQ(r.maps[0].second, "Deviator");
             }},
            {"lab.csv out.exp.txt --height 76 --radius 19 --rows=40 --stress-unit MPa --strain-unit fraction "
             "--back-pressure first --compression-negative",
             [](const I& r) {
                 // --rows selects thinning by count. --every is the other way to thin, and a line
                 // with both is refused below because only one mode can be held.
                 EXPECT_EQ(r.thinning.mode, korvo::Thinning::Mode::count);
                 EXPECT_EQ(r.stress_unit, I::StressUnit::mpa);
                 EXPECT_EQ(r.strain_unit, I::StrainUnit::fraction);
                 EXPECT_EQ(r.back_pressure, I::BackPressure::first);
                 EXPECT_TRUE(r.compression_negative);
             }},
            {"lab.csv out.exp.txt --height 76 --radius", {}, "--radius needs a positive number of mm"},
            {"lab.csv out.exp.txt --height 0 --radius 19",
             {},
             "--height needs a positive number of mm, not \"0\""},
            {"lab.csv out.exp.txt --height 76 --radius 19 --map eps1",
             {},
             "--map needs QUANTITY=HEADING, not \"eps1\""},
            {"lab.csv out.exp.txt --height 76 --radius 19 --every 2 --rows 9",
             {},
             "only one of --every and --rows"},
            {"lab.csv --height 76 --radius 19", {}, "TABLE, OUT.exp.txt, --height and --radius are required"},
        },
        korvo::cli::read_import, "korvo: --import: ");

    using C = korvo::CollectRequest;
    run_cases<C>(
        {
            // Folders and folder lists in the order given.
            {"K1 --list site.txt K2 --list=more.txt",
             [](const C& r) {
                 // Four sources from two folders and two lists. Both kinds share one vector, with
                 // the list flag telling them apart, since separate vectors would lose the order
                 // between them.
                 ASSERT_EQ(r.sources.size(), 4u);
                 EXPECT_EQ(r.sources[0].path, "K1");
                 EXPECT_TRUE(r.sources[1].list);
                 EXPECT_EQ(r.sources[1].path, "site.txt");
                 EXPECT_FALSE(r.sources[2].list);
                 EXPECT_EQ(r.sources[3].path, "more.txt");
             }},
            // After "--" a word that starts with "-" is a folder.
            {"K1 -- -K2",
             [](const C& r) {
                 // Two sources, not three: the "--" itself is dropped. Without it the same word
                 // -K2 is refused as an unknown option, as the next case shows.
                 ASSERT_EQ(r.sources.size(), 2u);
                 EXPECT_EQ(r.sources[1].path, "-K2");
             }},
            {"-K2", {}, "unknown option \"-K2\""},
            {"--list", {}, "--list needs a folder list file"},
            {"", {}, "no folder given: FOLDER... or --list LIST"},
        },
        korvo::cli::read_collect, "korvo: --collect: ");

    using M = korvo::MakeExpRequest;
    run_cases<M>(
        {
            {"FEM/t.triax.txt 76 19 t.exp.txt --noise=0.01 --seed 3 --monitor FEM/t.2.TXT",
             [](const M& r) {
                 // Height and radius are told by their place alone, 76 before 19; this and the
                 // next check would catch the two being exchanged.
                 EXPECT_EQ(r.height_mm, 76.0);
                 EXPECT_EQ(r.radius_mm, 19.0);
                 EXPECT_EQ(r.out_path, "t.exp.txt");
                 EXPECT_EQ(r.noise, 0.01);
                 EXPECT_EQ(r.seed, 3u);
                 EXPECT_EQ(r.monitor_path, "FEM/t.2.TXT");
             }},
            {"FEM/t.triax.txt 76 19", {}, "TRIAX_TABLE, HEIGHT_MM, RADIUS_MM and OUT.exp.txt are required"},
            {"FEM/t.triax.txt high 19 t.exp.txt", {}, "height and radius must be numbers (mm)"},
            {"FEM/t.triax.txt 76 19 t.exp.txt --seed", {}, "--seed needs a non-negative integer"},
        },
        korvo::cli::read_make_exp, "korvo: --make-exp: ");

    using N = korvo::NewTestCommand;
    // --widen changes how many words are needed: with it DIR stands alone and a measured file is
    // refused, without it both are required. The upper limit of --steps is tried with 1000, the
    // first number past 999.
    run_cases<N>(
        {
            {"work lab.exp.txt --undrained --clay --steps=50",
             [](const N& r) {
                 EXPECT_EQ(r.request.dir, "work");
                 EXPECT_EQ(r.request.measured_path, "lab.exp.txt");
                 EXPECT_TRUE(r.request.undrained && r.request.clay);
                 EXPECT_EQ(r.request.steps, 50);
             }},
            {"work --widen phip", [](const N& r) { EXPECT_EQ(r.widen, "phip"); }},
            {"work lab.exp.txt --widen phip", {}, "--widen NAME takes DIR alone"},
            {"work", {}, "DIR and MEASURED.exp.txt are required"},
            {"work lab.exp.txt --steps 1000", {}, "--steps needs a whole number from 1 to 999, not \"1000\""},
            {"work lab.exp.txt --frozen", {}, "unknown option \"--frozen\""},
        },
        korvo::cli::read_new_test, "korvo: --new-test: ");

    using E = korvo::EstimateRequest;
    run_cases<E>(
        {
            {"lab.exp.txt --drained --clay",
             [](const E& r) {
                 // Drained is 0, and -1 means that the command line did not say, so code that
                 // reads the field must not treat it as a plain yes or no.
                 EXPECT_EQ(r.drainage, 0);
                 EXPECT_TRUE(r.clay);
             }},
            {"lab.exp.txt", [](const E& r) { EXPECT_EQ(r.drainage, -1); }},
            {"lab.exp.txt --drained --undrained", {}, "--undrained and --drained exclude each other"},
            {"a.exp.txt b.exp.txt", {}, "unexpected argument \"b.exp.txt\""},
        },
        korvo::cli::read_estimate, "korvo: --estimate: ");
}

// The help of each mode, from the program as a user calls it: every option
// of the mode on a line of its own, on standard output, exit code 0.
TEST(CommandLine, EachModesHelpNamesEveryOption) {
    struct ModeHelp {
        std::string words;
        // Written out by hand and not taken from the program's own tables, so an option added to a
        // mode is checked here only after it is added to this list too.
        std::vector<std::string> options;
    };
    const ModeHelp modes[] = {
        {"--batch --help",
         {"--exp", "--fem", "--ga", "--effective", "--volumetric", "--continue", "--best", "--fresh",
          "--seed", "--timeout", "--jobs", "--plot", "--report", "--profile", "--no-identifiability",
          "--no-polish", "--polish-runs", "--starts", "--no-serve"}},
        {"--window --help",
         {"--open", "--add", "--start", "--classic", "--seed", "--jobs", "--no-serve", "--quit-when-done",
          "--identifiability", "--screenshot"}},
        {"--make-exp --help", {"--noise", "--seed", "--monitor"}},
        {"--import -h",
         {"--height", "--radius", "--back-pressure", "--map", "--every", "--rows", "--strain-unit",
          "--stress-unit", "--compression-negative"}},
        {"--new-test --help", {"--undrained", "--clay", "--steps", "--widen"}},
        {"--estimate --help", {"--undrained", "--drained", "--clay"}},
        {"--collect --help", {"--list"}},
    };
    TempDir scratch;
    for (const ModeHelp& mode : modes) {
        SCOPED_TRACE(mode.words);
        // env -u removes both display variables, so asking for help must work on a machine without
        // a screen, even for --window.
        const ProgramRun run = korvo_run(mode.words, scratch, "env -u DISPLAY -u WAYLAND_DISPLAY");
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // rfind with position 0 can match only at the very start, so it tests that the output
        // begins with the usage line.
        EXPECT_EQ(run.out.rfind("usage: korvo", 0), 0u) << run.out;
        for (std::string option : mode.options) {
            // The newline and two blanks ahead accept the option only at the start of its help
            // line, not where another line mentions it. The blank behind it keeps --start from
            // being found in a longer word such as --starts.
            const std::size_t at = run.out.find("\n  " + option + " ");
            EXPECT_NE(at, std::string::npos) << option << "\n" << run.out;
            // One line each: a description follows on the option's own line.
            const std::size_t end = run.out.find('\n', at + 1);
            // From the newline before the option to the one after its line. For --seed, 6
            // characters long, the distance must be at least 19: one newline, two blanks, the 6
            // characters and 10 more, so that a bare option word without a description fails.
            EXPECT_GT(end - at, option.size() + 12) << option;
        }
        EXPECT_NE(run.out.find("\n  -h, --help "), std::string::npos);
    }
    // The overview lists the modes; a stray word after --help changes nothing.
    const ProgramRun overview = korvo_run("--help", scratch);
    EXPECT_EQ(overview.code, 0);
    for (const char* word :
         {"--window", "--batch", "--make-exp", "--import", "--new-test", "--estimate", "--collect"})
        EXPECT_NE(overview.out.find(std::string("\n  ") + word + " "), std::string::npos) << word;
}

TEST(CommandLine, UsageErrorsExitTwoAndNameTheOption) {
    TempDir scratch;
    struct Run {
        // Each message ends in a newline, so it has to match the first line of the output to its
        // end; the usage may follow.
        std::string words, message;
    };
    const Run runs[] = {
        {"--batch " + files + "--seed", "korvo: --batch: --seed needs a non-negative integer\n"},
        {"--import lab.csv out.exp.txt --height",
         "korvo: --import: --height needs a positive number of mm\n"},
        {"--collect --lisst l.txt", "korvo: --collect: unknown option \"--lisst\" (did you mean --list?)\n"},
        // A mistyped mode word is no option of the workbench, and is said to be a slip.
        {"--bacth " + files, "korvo: unknown option \"--bacth\" (did you mean --batch?)\n"},
        {"--open a b c --jobs", "korvo: --jobs needs a whole number from 1 to 100\n"},
    };
    for (const Run& r : runs) {
        const ProgramRun run = korvo_run(r.words, scratch, "env -u DISPLAY -u WAYLAND_DISPLAY");
        // Code 2 marks a command line that could not be used, unlike the 0 of the help.
        EXPECT_EQ(run.code, 2) << r.words;
        EXPECT_EQ(run.err.rfind(r.message, 0), 0u) << r.words << "\n" << run.err;
        // Nothing may reach standard output, so that a caller who redirects it into a file does
        // not find an error message there.
        EXPECT_EQ(run.out, "") << r.words;
    }
}

#ifdef KORVO_TEST_HAS_WINDOW
// A single-dash word goes to the toolkit, which takes its own options out;
// one it does not know either is refused before any window opens.
TEST(CommandLine, SingleDashWordsTheToolkitDoesNotTakeAreRefused) {
    // The screenshot goes into a scratch folder, so that its absence at the end proves that the
    // program stopped before it drew anything.
    TempDir scratch;
    // Were it let through, the screenshot would end the program at once with 0.
    const ProgramRun run =
        korvo_run("-platform offscreen -bogus --screenshot " + (scratch / "shot.png") + " 0", scratch,
                  "env -u QT_QPA_PLATFORM");
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("korvo: unknown option \"-bogus\""), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "shot.png"));
}
#endif

TEST(NumberText, WordsReadAsNumbersOrRefused) {
    struct Real {
        const char* word;
        bool read;
        double value;
    };
    // The refused words show that the whole word must be a finite decimal number: no blanks on
    // either side, no comma, no second sign, no hexadecimal. 1e400 is past the largest double,
    // about 1.8e308, and is refused, not turned into infinity.
    for (const Real& c :
         {Real{"600", true, 600.0}, Real{"-0.3", true, -0.3}, Real{"+1.5E-003", true, 1.5e-3},
          Real{"2e+100", true, 2e100}, Real{"", false, 0.0}, Real{"1,5", false, 0.0}, Real{" 1", false, 0.0},
          Real{"1 ", false, 0.0}, Real{"+-1", false, 0.0}, Real{"1e400", false, 0.0}, Real{"inf", false, 0.0},
          Real{"nan", false, 0.0}, Real{"0x10", false, 0.0}}) {
        // Set to 0.0 first, which is also the value expected of the refused words, so a parser
        // that stored half a result, such as the 1 of "1,5", would be caught.
        double value = 0.0;
        EXPECT_EQ(korvo::parse_real(c.word, value), c.read) << c.word;
        EXPECT_EQ(value, c.value) << c.word; // untouched when refused
    }
    struct Whole {
        const char* word;
        bool read;
        long long value;
    };
    // "-1" is read here, since the sign is no fault of the number; ranges are for the options to
    // refuse. "1e3" is refused although its value is whole, and twenty nines exceed the largest
    // long long, about 9.2e18.
    for (const Whole& c :
         {Whole{"64", true, 64}, Whole{"+3", true, 3}, Whole{"-1", true, -1}, Whole{"3.5", false, 0},
          Whole{"", false, 0}, Whole{"99999999999999999999", false, 0}, Whole{"1e3", false, 0}}) {
        long long value = 0;
        EXPECT_EQ(korvo::parse_whole(c.word, value), c.read) << c.word;
        EXPECT_EQ(value, c.value) << c.word;
    }
}

} // namespace
