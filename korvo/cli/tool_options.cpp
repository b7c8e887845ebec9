/*
 * Turns the words after a tool's mode word into a filled request, one read function per tool. Each
 * declares its operands and options on a local OptionTable whose callbacks write into the request
 * or into locals, runs parse, and only on Outcome::run checks what a single option cannot see,
 * such as a missing operand or two options that exclude each other. Locals are then turned into
 * request fields, and finish hands back the outcome with its text. Use a request only when the
 * outcome is run, since callbacks may have filled part of it before a refusal.
 */
#include "tool_options.h"

#include "korvo_state.h"

#include <cctype>

namespace korvo::cli {

namespace {

// The usage strings serve twice, in the tool's own OptionTable and through the synopsis functions
// below, so a tool's help and the list of modes cannot drift apart.
constexpr const char* make_exp_words =
    "korvo --make-exp TRIAX_TABLE HEIGHT_MM RADIUS_MM OUT.exp.txt [OPTION]...";
constexpr const char* import_words = "korvo --import TABLE OUT.exp.txt --height MM --radius MM [OPTION]...";
constexpr const char* new_test_words =
    "korvo --new-test DIR MEASURED.exp.txt [--undrained] [--clay] [--steps N]\n"
    "korvo --new-test DIR --widen NAME";
constexpr const char* estimate_words = "korvo --estimate MEASURED.exp.txt [--undrained | --drained] [--clay]";
constexpr const char* collect_words = "korvo --collect [--list LIST] FOLDER...";

// Shared by four of the tools; read_collect has its own text, because there 1 means that some file
// of the folders could not be read.
constexpr const char* tool_exit_codes = "exit codes: 0 done; 1 file error; 2 usage error\n";

// The help or the message, as read_batch_arguments hands them back.
Outcome finish(OptionTable& table, Outcome outcome, std::string& text) {
    // The text is overwritten on every outcome, run included, so callers must decide by the
    // outcome. It is fetched after the late refusals, so that their message is the one returned.
    text = outcome == Outcome::help ? table.help() : table.message();
    return outcome;
}

// Makes a callback that stores the word as it stands. It holds a reference, so the target must
// outlive the table's parse; the locals passed to it below are declared in the same function as
// the table.
std::function<void(const std::string&)> into(std::string& target) {
    return [&target](const std::string& word) { target = word; };
}

} // namespace

// The pointer is to a string literal and stays valid for the whole program.
const char* make_exp_synopsis() {
    return make_exp_words;
}

const char* import_synopsis() {
    return import_words;
}

const char* new_test_synopsis() {
    return new_test_words;
}

const char* estimate_synopsis() {
    return estimate_words;
}

const char* collect_synopsis() {
    return collect_words;
}

// Height and radius are first kept as text and converted after parse, because an operand's
// callback returns nothing and so cannot refuse a word.
Outcome read_make_exp(const std::vector<std::string>& words, MakeExpRequest& r, std::string& text) {
    OptionTable t(
        "--make-exp", make_exp_words,
        "A synthetic measured test from a solver's triaxial table (its stresses, pore pressure and,\n"
        "with --monitor, volumetric strain), for checking an identification on a known answer.");
    std::string height, radius;
    t.operand("TRIAX_TABLE", false, into(r.triax_path), "the solver's triaxial table FEM/NAME.triax.txt");
    t.operand("HEIGHT_MM", false, into(height), "the specimen's height [mm]");
    t.operand("RADIUS_MM", false, into(radius), "the specimen's radius [mm]");
    t.operand("OUT.exp.txt", false, into(r.out_path), "the measured file to write (an existing one is kept)");
    t.value("--noise", "REL", "a number", finite_real(r.noise),
            "stresses and u times (1 + REL z), z normal (default 0)");
    t.value(
        "--seed", "N", "a non-negative integer",
        [&r](const std::string& word) {
            // Read as signed and limited to 0 and above, so the cast to unsigned keeps the value;
            // r.seed is left alone when the word is refused.
            long long seed = 0;
            if (!whole_number(seed, 0, 9223372036854775807LL)(word)) return false;
            r.seed = static_cast<unsigned long long>(seed);
            return true;
        },
        "the seed of the noise's generator (default 1)");
    t.value("--monitor", "FEM/NAME.<node>.TXT", "a monitor file", any_text(r.monitor_path),
            "its volumetric strain into column 4");
    t.notes(tool_exit_codes);
    Outcome outcome = t.parse(words);
    if (outcome == Outcome::run) {
        // OUT.exp.txt is the last operand, so an empty out_path covers any of the four being left
        // out: "t.txt 76 19" fills the first three and leaves it empty.
        if (r.out_path.empty())
            outcome = t.refuse("TRIAX_TABLE, HEIGHT_MM, RADIUS_MM and OUT.exp.txt are required");
        else if (!finite_real(r.height_mm)(height) || !finite_real(r.radius_mm)(radius))
            outcome = t.refuse("height and radius must be numbers (mm)");
    }
    return finish(t, outcome, text);
}

Outcome read_import(const std::vector<std::string>& words, ImportRequest& r, std::string& text) {
    OptionTable t(
        "--import", import_words,
        "A measured test file from a laboratory table: delimited text (tabs, semicolons, commas or\n"
        "blanks), the first line the column headings; lines without numbers (units) are skipped.\n"
        "Quantities: eps1 (axial strain, %), epsv (volumetric strain, %, compression positive), q,\n"
        "p = (s1+2 s3)/3, p', sigma1, sigma3, sigma1', sigma3', u (stresses in kPa, compression\n"
        "positive). A record longer than a measured file holds (5000 rows) is thinned evenly in\n"
        "axial strain, keeping the first row, the peak deviator and the last row.");
    // Zero means not given, which is unambiguous because --every starts at 1 and --rows at 3.
    int every = 0, rows = 0;
    std::string strain_unit, stress_unit;
    t.operand("TABLE", false, into(r.table_path), "the laboratory table");
    t.operand("OUT.exp.txt", false, into(r.out_path), "the measured file to write (an existing one is kept)");
    t.value("--height", "MM", "a positive number of mm", positive_real(r.height_mm),
            "the specimen's height [mm]");
    t.value("--radius", "MM", "a positive number of mm", positive_real(r.radius_mm),
            "the specimen's radius [mm]");
    t.value(
        "--back-pressure", "KPA|first", "kPa or \"first\"",
        [&r](const std::string& word) {
            // The mode is set to value only once the number has been read: "50" gives 50 kPa and
            // mode value, while "first" leaves back_pressure_kpa untouched.
            if (word == "first") {
                r.back_pressure = ImportRequest::BackPressure::first;
                return true;
            }
            if (!finite_real(r.back_pressure_kpa)(word)) return false;
            r.back_pressure = ImportRequest::BackPressure::value;
            return true;
        },
        "taken off u and the total stresses (first: the first row's u)");
    t.value(
        "--void-ratio", "E", "a void ratio between 0 and 5",
        [&r](const std::string& word) {
            double e = 0.0;
            // Both ends are excluded: 0.65 is stored, 0 and 5 are refused. Reading into a local
            // keeps an out-of-range number out of the request.
            if (!finite_real(e)(word) || !(e > 0.0 && e < 5.0)) return false;
            r.void_ratio = e;
            return true;
        },
        "the void ratio at the start of shearing, from the laboratory's record of the specimen, for a "
        "triaxial table without a void-ratio column (an undrained record, often): recorded like the "
        "column's, so that a series can free the state law");
    t.repeated(
        "--map", "QUANTITY=HEADING", "QUANTITY=HEADING",
        [&r](const std::string& word) {
            // The first '=' splits, so a heading may contain more of them: "q=a=b" gives quantity
            // "q" and heading "a=b". "=b" and "q=" are refused, so neither part is ever empty.
            // Whether the quantity is a known one is not checked here.
            const std::size_t equals = word.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == word.size()) return false;
            r.maps.emplace_back(word.substr(0, equals), word.substr(equals + 1));
            return true;
        },
        "the column of a quantity not recognised (repeatable)");
    t.value("--every", "N", whole_number_from(1, max_data_rows), whole_number(every, 1, max_data_rows),
            "keep every N-th row");
    t.value("--rows", "N", whole_number_from(3, max_data_rows), whole_number(rows, 3, max_data_rows),
            "keep at most N rows, thinned evenly in axial strain");
    t.value("--strain-unit", "fraction|percent", "fraction or percent",
            one_of(strain_unit, {"fraction", "percent"}), "the table's strain unit, when a check refuses it");
    t.value(
        "--stress-unit", "kPa|MPa", "kPa or MPa",
        [&stress_unit](const std::string& word) {
            // Lower-casing makes MPa, MPA and mpa all land as "mpa", the spelling compared after
            // the parse. The cast to unsigned char is needed because tolower is undefined for
            // negative values other than EOF.
            std::string lower = word;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return one_of(stress_unit, {"kpa", "mpa"})(lower);
        },
        "the table's stress unit, when a check refuses it");
    t.flag("--compression-negative", r.compression_negative, true, "the table counts compression negative");
    t.notes(tool_exit_codes);
    Outcome outcome = t.parse(words);
    if (outcome == Outcome::run) {
        // The two lengths are options and yet required; one that is not above zero counts as
        // missing.
        if (r.out_path.empty() || !(r.height_mm > 0.0) || !(r.radius_mm > 0.0))
            outcome = t.refuse("TABLE, OUT.exp.txt, --height and --radius are required");
        else if (every > 0 && rows > 0)
            outcome = t.refuse("only one of --every and --rows");
    }
    // Without either option the request's own thinning stays. Both together were refused above, so
    // the order of these two lines decides nothing in a run that goes ahead.
    if (every > 0) r.thinning = {Thinning::Mode::every, every};
    if (rows > 0) r.thinning = {Thinning::Mode::count, rows};
    // An option not given leaves the unit field as the request had it, instead of forcing percent
    // here or kPa below.
    if (!strain_unit.empty())
        r.strain_unit = strain_unit == "fraction" ? ImportRequest::StrainUnit::fraction
                                                  : ImportRequest::StrainUnit::percent;
    if (!stress_unit.empty())
        r.stress_unit =
            stress_unit == "mpa" ? ImportRequest::StressUnit::mpa : ImportRequest::StressUnit::kpa;
    return finish(t, outcome, text);
}

Outcome read_new_test(const std::vector<std::string>& words, NewTestCommand& r, std::string& text) {
    OptionTable t(
        "--new-test", new_test_words,
        "A working folder for a measured test NAME: DIR/NAME.exp.txt, the solver's inputs\n"
        "DIR/FEM/NAME.{INP,MSH.INP,BMP,LOAD.INP,DISP.INP}, the engine's settings DIR/GA/NAME.GA and\n"
        "the first estimates NAME.estimates.txt (never replacing a file); with other tests in DIR\n"
        "also GA/series.GA. With --widen: a wider range of one parameter in every GA file of DIR/GA.");
    t.operand("DIR", false, into(r.request.dir), "the working folder");
    t.operand("MEASURED.exp.txt", false, into(r.request.measured_path), "the measured test");
    t.flag("--undrained", r.request.undrained, true,
           "pore-fluid stiffness Kw = 100 x the skeleton's bulk modulus");
    t.flag("--clay", r.request.clay, true, "search ranges for clay instead of sand");
    // The limit is one below max_result_rows, so N steps and one further row still fit.
    t.value("--steps", "N", whole_number_from(1, max_result_rows - 1),
            whole_number(r.request.steps, 1, max_result_rows - 1),
            "loading steps up to the last measured strain (default 100)");
    t.value("--widen", "NAME", "a parameter name", any_text(r.widen),
            "widen the range of NAME (phip, kf2, ...) in DIR/GA/*.GA");
    t.notes(tool_exit_codes);
    Outcome outcome = t.parse(words);
    if (outcome == Outcome::run) {
        // Two forms share the operands. With --widen, DIR must be there and MEASURED.exp.txt must
        // not; without it the measured file is needed, and as the last operand it implies DIR.
        if (!r.widen.empty() && (r.request.dir.empty() || !r.request.measured_path.empty()))
            outcome = t.refuse("--widen NAME takes DIR alone");
        else if (r.widen.empty() && r.request.measured_path.empty())
            outcome = t.refuse("DIR and MEASURED.exp.txt are required");
    }
    return finish(t, outcome, text);
}

Outcome read_estimate(const std::vector<std::string>& words, EstimateRequest& r, std::string& text) {
    OptionTable t(
        "--estimate", estimate_words,
        "The first estimates of a measured test and the search ranges --new-test builds from them,\n"
        "printed and written beside the measured file as NAME.estimates.txt.");
    // Two separate flags, so that giving both can be noticed; writing r.drainage directly would
    // keep only the last one.
    bool undrained = false, drained = false;
    t.operand("MEASURED.exp.txt", false, into(r.measured_path), "the measured test");
    t.flag("--undrained", undrained, true, "take the test as undrained (default: read from the file)");
    t.flag("--drained", drained, true, "take the test as drained");
    t.flag("--clay", r.clay, true, "search ranges for clay instead of sand");
    t.notes(tool_exit_codes);
    Outcome outcome = t.parse(words);
    if (outcome == Outcome::run) {
        if (undrained && drained)
            outcome = t.refuse("--undrained and --drained exclude each other");
        else if (r.measured_path.empty())
            outcome = t.refuse("MEASURED.exp.txt is required");
    }
    // --undrained gives 1, --drained 0 and neither -1.
    r.drainage = undrained ? 1 : drained ? 0 : -1;
    return finish(t, outcome, text);
}

// Folders and lists go into one vector, so their order on the command line survives: "A --list L
// B" gives folder A, list L, folder B. The lists are not opened here, only their paths are kept.
Outcome read_collect(const std::vector<std::string>& words, CollectRequest& r, std::string& text) {
    OptionTable t("--collect", collect_words,
                  "One CSV table on standard output, a row per identification (GA/NAME.GA) of each working\n"
                  "folder: its status, best objective, the 18 parameters and the identifiability verdicts.");
    t.operand(
        "FOLDER", true,
        [&r](const std::string& word) {
            // A folder named with the CR of a CRLF line end (a list written
            // on Windows, expanded by a shell) means the folder without it.
            std::string folder = word;
            while (!folder.empty() && folder.back() == '\r') folder.pop_back();
            r.sources.push_back({false, folder});
        },
        "working folders (repeatable)");
    t.repeated(
        "--list", "LIST", "a folder list file",
        [&r](const std::string& path) {
            r.sources.push_back({true, path});
            return true;
        },
        "the folders of a list: first words; blank, # lines skipped");
    t.notes("exit codes: 0 every folder read; 1 a file could not be read (named in the reason column);\n"
            "            2 usage error\n");
    Outcome outcome = t.parse(words);
    if (outcome == Outcome::run && r.sources.empty())
        outcome = t.refuse("no folder given: FOLDER... or --list LIST");
    return finish(t, outcome, text);
}

} // namespace korvo::cli
