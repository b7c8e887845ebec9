// The server (kestrin BASE K0 --serve): each answer holds, to the byte, the
// triaxial table and control file that a run of the same trial input
// writes, and of its monitor files each line's increment and displacements; an answer does not depend on the requests before it;
// a failed or malformed request is answered and the server goes on.
#include "triaxial_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

namespace {

using namespace triaxial;

using material_values = std::array<double, 18>;

// The table, control and monitor texts keep their line ends, so they can be compared directly with
// file contents. has_results is set by the table section, so an answer without one keeps it false.
struct served_answer {
    int status = 0;
    std::string message;
    bool has_results = false;
    std::string table, control;
    std::map<int, std::string> monitors; // node -> lines
};

// ids keeps one entry per answer, repeated ids included, while answers holds just the last answer
// of a repeated id. exit_code stays -1 unless the shell ended normally.
struct served_session {
    std::string greeting;
    int exit_code = -1;
    std::vector<std::string> ids; // in answer order
    std::map<std::string, served_answer> answers;
};

// Binary mode keeps line ends untouched, which a byte-for-byte comparison needs. A file that
// cannot be opened gives an empty string rather than an error.
std::string bytes_of(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// n lines of the answer text after `pos`, as one text.
std::string take_lines(const std::string& text, std::size_t& pos, int n) {
    // With the lines a, b and c, pos 0 and n 2, the result is the first two lines with their
    // newlines, and pos ends at 4, the start of c. A count of 0 gives an empty text and leaves pos
    // alone.
    const std::size_t start = pos;
    for (int i = 0; i < n; ++i) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << "answer cut short";
            // Moving pos to the end makes the next read come back empty, so the loops in
            // parse_answers stop instead of reading the same rest again.
            pos = text.size();
            return text.substr(start);
        }
        pos = end + 1;
    }
    return text.substr(start, pos - start);
}

std::string next_line(const std::string& text, std::size_t& pos) {
    const std::string line = take_lines(text, pos, 1);
    return line.empty() ? line : line.substr(0, line.size() - 1);
}

// The output is a greeting line followed by blocks: a head with id, status and message, sections
// announced with their line count, and a closing line with the same id. A line that fits nowhere
// records a failure and ends the parsing with the answers completed so far, since the start of the
// next block is then unknown.
served_session parse_answers(const std::string& text) {
    served_session s;
    std::size_t pos = 0;
    s.greeting = next_line(text, pos);
    while (pos < text.size()) {
        const std::string head = next_line(text, pos);
        char id[128] = {};
        int status = 0, used = 0;
        // %n is not counted in the result, so 2 means that id and status were both read, and used
        // is the length of that part. For the head "answer c0 0 Run completed." used is 11 and the
        // message starts at 12, after the blank.
        if (std::sscanf(head.c_str(), "answer %127s %d%n", id, &status, &used) != 2) {
            ADD_FAILURE() << "not an answer head: " << head;
            return s;
        }
        served_answer a;
        a.status = status;
        if (used < static_cast<int>(head.size())) a.message = head.substr(static_cast<std::size_t>(used) + 1);
        for (;;) {
            const std::string line = next_line(text, pos);
            // Sections are consumed by their line count, so a data line that happens to look like
            // an end line cannot close the answer early.
            if (line == std::string("end ") + id) break;
            int node = 0, n = 0;
            // A blank in a sscanf format also matches no blank at all, so rfind at position 0
            // additionally insists on the word followed by a space.
            if (std::sscanf(line.c_str(), "table %d", &n) == 1 && line.rfind("table ", 0) == 0) {
                a.table = take_lines(text, pos, n);
                a.has_results = true;
            } else if (std::sscanf(line.c_str(), "control %d", &n) == 1 && line.rfind("control ", 0) == 0) {
                a.control = take_lines(text, pos, n);
            } else if (std::sscanf(line.c_str(), "monitor %d %d", &node, &n) == 2) {
                a.monitors[node] = take_lines(text, pos, n);
            } else {
                ADD_FAILURE() << "unexpected line in the answer of " << id << ": " << line;
                return s;
            }
        }
        s.ids.push_back(id);
        s.answers[id] = a;
    }
    return s;
}

// Starts the server on the inputs BASE.* of `dir` with the request text on
// its standard input; the answers, console and requests stay in dir/served/.
served_session serve(const fs::path& dir, const std::string& base, const std::string& requests,
                     const std::string& tag) {
    // The tag keeps several sessions on one template apart, and the served_ prefix is what the
    // leftover check in ServedExample skips.
    const fs::path io = dir / ("served_" + tag);
    fs::remove_all(io);
    fs::create_directories(io);
    write_text(io / "requests.txt", requests);
    // The cd makes relative file names of the server land in dir. Standard error goes to its own
    // file, so that console text cannot get between the answer lines to be parsed.
    const std::string command = "cd " + quoted(dir) + " && '" + KESTRIN_BIN + "' " + quoted(dir / base) +
                                " K0 --serve < " + quoted(io / "requests.txt") + " > " +
                                quoted(io / "answers.txt") + " 2> " + quoted(io / "console.txt");
    const int status = std::system(command.c_str());
    served_session s = parse_answers(bytes_of(io / "answers.txt"));
    // An exit code keeps just its low eight bits, so a program ending with -3 shows up here as
    // 253.
    s.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return s;
}

// The material line as the coordinator writes it into a trial input.
std::string material_line(const material_values& v) {
    // The set number comes first, then 18 values right-aligned in 12 columns. request prints three
    // decimals as well, and the two must stay in step so that both paths hand over the same
    // rounded number: 0.12345 becomes 0.123 in either.
    std::string line = "  1";
    char text[64];
    for (double x : v) {
        std::snprintf(text, sizeof text, "%12.3f", x);
        line += text;
    }
    return line;
}

// optional: the values after the 18, as text (" 0.5 100 ...")
std::string request(const std::string& id, const material_values& v, const std::string& optional = "") {
    std::string line = "run " + id;
    char text[64];
    for (double x : v) {
        std::snprintf(text, sizeof text, " %.3f", x);
        line += text;
    }
    return line + optional + "\n";
}

// A template folder: the inputs BASE.INP, .BMP, .MSH.INP, .LOAD.INP, .DISP.INP.
struct template_folder {
    fs::path dir;
    std::string base;
};

struct file_run {
    int exit_code = -1;
    fs::path dir;
};

// The file path: the template's inputs in a fresh folder, the main input's
// material line replaced, one lean run.
file_run run_trial_input(const template_folder& t, const material_values& v, const std::string& name,
                         const std::string& optional = "") {
    file_run r;
    r.dir = t.dir.parent_path() / (t.dir.filename().string() + "_file_" + name);
    fs::remove_all(r.dir);
    fs::create_directories(r.dir);
    for (const char* suffix : {".BMP", ".MSH.INP", ".LOAD.INP", ".DISP.INP"})
        fs::copy_file(t.dir / (t.base + suffix), r.dir / (t.base + suffix));
    std::istringstream in(bytes_of(t.dir / (t.base + ".INP")));
    std::string text, line;
    for (int n = 1; std::getline(in, line); ++n) text += (n == 6 ? material_line(v) + optional : line) + "\n";
    write_text(r.dir / (t.base + ".INP"), text);
    const std::string command = "cd " + quoted(r.dir) + " && '" + KESTRIN_BIN + "' " +
                                quoted(r.dir / t.base) + " K0 --lean > console.txt 2>&1";
    const int status = std::system(command.c_str());
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The lines of a monitor file as a served answer holds them: each line up
// to the end of its u(act) pair, the first pair, which is what the
// coordinator reads ("inc: N  u(act).x: ur  u(act).y: uz").
std::string served_monitor_lines(const std::string& file_text) {
    std::string out;
    std::size_t start = 0;
    while (start < file_text.size()) {
        std::size_t end = file_text.find('\n', start);
        if (end == std::string::npos) end = file_text.size();
        const std::string line = file_text.substr(start, end - start);
        const std::size_t second_pair = line.find("  u(inc).x:");
        out += line.substr(0, second_pair) + "\n";
        start = end + 1;
    }
    return out;
}

// The served answer holds what the file path wrote, to the byte: the
// table and control file whole, of each monitor line its u(act) pair.
void expect_same_as_files(const served_answer& a, const file_run& f, const template_folder& t,
                          const std::vector<int>& monitored, const std::string& what) {
    EXPECT_EQ(a.status, f.exit_code) << what;
    ASSERT_TRUE(a.has_results) << what;
    EXPECT_EQ(a.table, bytes_of(f.dir / (t.base + ".triax.txt"))) << what;
    EXPECT_EQ(a.control, bytes_of(f.dir / (t.base + ".CTR"))) << what;
    ASSERT_EQ(a.monitors.size(), monitored.size()) << what;
    for (int node : monitored) {
        const auto found = a.monitors.find(node);
        ASSERT_NE(found, a.monitors.end()) << what << ": node " << node;
        const std::string file_text = bytes_of(f.dir / (t.base + "." + std::to_string(node) + ".TXT"));
        EXPECT_EQ(found->second, served_monitor_lines(file_text)) << what << ": node " << node;
        // The file's line goes on after the pair the answer keeps.
        EXPECT_NE(file_text.find("  u(inc).x:"), std::string::npos) << what << ": node " << node;
    }
}

// A fresh folder named after the running test (tests may run side by side).
fs::path test_folder(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& ch : test)
        if (ch == '/') ch = '_';
    const fs::path dir = fs::path(::testing::TempDir()) /
                         ("kestrin_serve_" + test + "_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// An example's FEM folder copied (the solver's template as korvo finds it).
template_folder example_template(const std::string& example) {
    const fs::path source = fs::path(KESTRIN_TEST_DATA) / ".." / ".." / ".." / "examples" / example / "FEM";
    // FEM lies one level below the test's own folder, so the sibling folders made by
    // run_trial_input stay within that folder too.
    template_folder t{test_folder(example) / "FEM", "triax"};
    fs::create_directories(t.dir);
    for (const char* suffix : {".INP", ".BMP", ".MSH.INP", ".LOAD.INP", ".DISP.INP"})
        fs::copy_file(source / ("triax" + std::string(suffix)), t.dir / ("triax" + std::string(suffix)));
    return t;
}

// The example's own material line and variations of it: stiffer and softer,
// stronger and weaker, more dilatant, a different hardening path.
std::vector<material_values> candidates_around(const material_values& m) {
    // Index 0 is the unchanged line, and each variation starts again from m, so changes do not
    // pile up. The position in this list becomes the number in the request id, and the order test
    // names c0, c1, c3 and c6 by it.
    std::vector<material_values> list = {m};
    material_values v = m;
    v[1] *= 1.7; // E
    list.push_back(v);
    v = m;
    v[1] *= 0.5, v[2] = 0.25; // E, nu
    list.push_back(v);
    v = m;
    v[8] += 5.0, v[11] *= 2.0; // phip, cp
    list.push_back(v);
    v = m;
    v[4] -= 5.0, v[5] = 0.0, v[16] = 0.6; // phi0, c0, psif
    list.push_back(v);
    v = m;
    v[6] = 0.3, v[7] = 1.0, v[9] = 0.3, v[10] = 1.0; // kf1, kf2, kc1, kc2
    list.push_back(v);
    return list;
}

// Takes the sixth line, passes over the set number and reads 18 values; values missing from a
// short line stay 0.
material_values template_material(const template_folder& t) {
    std::istringstream in(bytes_of(t.dir / (t.base + ".INP")));
    std::string line;
    for (int n = 1; n <= 6; ++n) std::getline(in, line);
    std::istringstream values(line);
    double set = 0;
    values >> set;
    material_values m{};
    for (double& x : m) values >> x;
    return m;
}

// The id comes from the index in list, not from the place in the sending order: order 4, 1 sends
// c4 and then c1. That lets sessions with different orders be compared id by id.
std::string requests_of(const std::vector<material_values>& list, const std::vector<std::size_t>& order) {
    std::string text;
    for (std::size_t i : order) {
        std::string id = "c";
        id += std::to_string(i);
        text += request(id, list[i]);
    }
    return text + "quit\n";
}

class ServedExample : public ::testing::TestWithParam<const char*> {};

TEST_P(ServedExample, AnswersEqualTheFilesOfRunsOfTheSameTrialInputs) {
    const template_folder t = example_template(GetParam());
    const std::vector<material_values> list = candidates_around(template_material(t));
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A snapshot taken before the server starts, compared at the end to show that serving leaves
    // no result files in the template folder.
    const std::set<std::string> inputs_only = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(t.dir))
            names.insert(entry.path().filename().string());
        return names;
    }();

    const served_session s = serve(t.dir, t.base, requests_of(list, order), "in_order");
    EXPECT_EQ(s.greeting, "kestrin-serve 1 ready");
    EXPECT_EQ(s.exit_code, 0);
    ASSERT_EQ(s.ids.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string id = "c" + std::to_string(i);
        EXPECT_EQ(s.ids[i], id);
        const served_answer& a = s.answers.at(id);
        EXPECT_EQ(a.status, 0) << id << ": " << a.message;
        EXPECT_EQ(a.message, "Run completed.") << id;
        // The file path starts a fresh process per candidate, while one server process answered
        // the whole list. Node 2 is the single monitor expected here.
        expect_same_as_files(a, run_trial_input(t, list[i], id), t, {2}, std::string(GetParam()) + " " + id);
    }
    // Only the inputs (and the folder of the session's own streams) are there.
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(t.dir))
        if (entry.path().filename().string().rfind("served_", 0) != 0)
            after.insert(entry.path().filename().string());
    EXPECT_EQ(after, inputs_only);
}

// The parameter becomes the last part of the test name, so output and folder names say drained or
// undrained instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(Examples, ServedExample, ::testing::Values("drained", "undrained"),
                         [](const auto& info) { return std::string(info.param); });

// An oedometer of the drained example's specimen (the outer nodes held
// radially, the top loaded 300 kPa beyond the cell pressure, unloaded and
// reloaded by the loads file's path): a server keeps the path with the loads
// and answers every candidate as its file run.
TEST(ServedRequests, ALoadingPathAnswersAsTheFileRun) {
    const template_folder t = example_template("drained");
    const double f = 300.0 * 0.019 * 0.019; // p R^2 per radian
    std::ostringstream loads;
    loads.precision(12);
    loads << "2\n1 0.0 " << -f / 6.0 << "\n2 0.0 " << -f / 3.0 << "\nPATH\n3\n0.4 1\n0.7 -1\n1.0 1\n";
    std::ofstream(t.dir / "triax.LOAD.INP", std::ios::binary) << loads.str();
    std::ofstream(t.dir / "triax.DISP.INP", std::ios::binary) << "2\n2 0.0 20.0\n3 0.0 20.0\n";
    const std::vector<material_values> list = candidates_around(template_material(t));
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = list.size() - 1 - i;
    const served_session s = serve(t.dir, t.base, requests_of(list, order), "path");
    EXPECT_EQ(s.greeting, "kestrin-serve 1 ready");
    ASSERT_EQ(s.ids.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string id = "c" + std::to_string(i);
        const served_answer& a = s.answers.at(id);
        EXPECT_EQ(a.status, 0) << id << ": " << a.message;
        expect_same_as_files(a, run_trial_input(t, list[i], id), t, {2}, "oedometer " + id);
        // The path in the answer: sigma_z (third number of a row; tension
        // positive, the self weight adds under 1 kPa) is the cell pressure
        // less 0.4 x 300 kPa at load factor 0.4 (row 41), 0.1 x 300 at 0.7
        // (row 71) and 0.4 x 300 again at the end (row 101).
        std::vector<double> sz;
        std::istringstream rows(a.table);
        std::string line;
        std::getline(rows, line); // heads
        while (std::getline(rows, line)) {
            std::istringstream values(line);
            double dz = 0.0, sr = 0.0, z = 0.0;
            if (values >> dz >> sr >> z) sz.push_back(z);
        }
        ASSERT_EQ(sz.size(), 101u) << id;
        EXPECT_NEAR(sz[40], -100.0 - 300.0 * 0.4, 1.0) << id;
        EXPECT_NEAR(sz[70], -100.0 - 300.0 * 0.1, 1.0) << id;
        EXPECT_NEAR(sz[100], -100.0 - 300.0 * 0.4, 1.0) << id;
    }
}

// A request with the optional values after the 18 (the stiffness law, then
// the state law too, then the compression cap with the state law off) answers what a file run of a material line with the same
// values writes, and differs from the 18 values' answer; a request of 18
// values after them is today's material again.
TEST(ServedRequests, OptionalValuesAnswerAsTheFileOfTheSameLine) {
    const template_folder t = example_template("drained");
    const material_values m = template_material(t);
    const std::vector<std::string> optional = {"", " 0.5 100", " 0.5 100 0.75 1.054 0.677 10 1 3 3.75",
                                               " 0.5 100 0 0 0 0 0 0 0 8 0.45 0"};
    std::string requests;
    for (std::size_t i = 0; i < optional.size(); ++i)
        requests += request("o" + std::to_string(i), m, optional[i]);
    requests += request("again", m) + "quit\n";
    const served_session s = serve(t.dir, t.base, requests, "optional");
    ASSERT_EQ(s.ids.size(), optional.size() + 1);
    for (std::size_t i = 0; i < optional.size(); ++i) {
        const std::string id = "o" + std::to_string(i);
        const served_answer& a = s.answers.at(id);
        EXPECT_EQ(a.status, 0) << id << ": " << a.message;
        expect_same_as_files(a, run_trial_input(t, m, id, optional[i]), t, {2}, id);
        if (i > 0) {
            EXPECT_NE(a.table, s.answers.at("o0").table) << id << ": the law changes the response";
        }
    }
    EXPECT_EQ(s.answers.at("again").table, s.answers.at("o0").table);
}

// A main input whose material line carries the laws keeps them for a request
// of 18 values (the coordinator's), and a request's optional values replace
// the main input's one by one: m 0 switches the stiffness law off and leaves
// the state law on.
TEST(ServedRequests, OptionalValuesARequestLeavesOutAreTheMainInputs) {
    const template_folder t = example_template("drained");
    const material_values m = template_material(t);
    const std::string laws = " 0.5 100 0.75 1.054 0.677 10 1 3 3.75";
    {
        std::istringstream in(bytes_of(t.dir / (t.base + ".INP")));
        std::string text, line;
        for (int n = 1; std::getline(in, line); ++n) text += (n == 6 ? line + laws : line) + "\n";
        write_text(t.dir / (t.base + ".INP"), text);
    }
    const served_session s =
        serve(t.dir, t.base, request("kept", m) + request("m_off", m, " 0") + "quit\n", "left_out");
    ASSERT_EQ(s.ids.size(), 2u);
    expect_same_as_files(s.answers.at("kept"), run_trial_input(t, m, "kept", laws), t, {2}, "kept");
    expect_same_as_files(s.answers.at("m_off"),
                         run_trial_input(t, m, "m_off", " 0 100 0.75 1.054 0.677 10 1 3 3.75"), t, {2},
                         "m_off");
    EXPECT_NE(s.answers.at("kept").table, s.answers.at("m_off").table);
}

// A main input with the compression cap keeps it for a request of 18 values:
// its E_oed (read in thousands of the stress unit, like E) is the line's,
// not a thousand times it, so the answer is the file run's of that line.
TEST(ServedRequests, ACapTheMainInputCarriesIsKeptInItsUnit) {
    const template_folder t = example_template("drained");
    const material_values m = template_material(t);
    const std::string cap = " 0.5 100 0 0 0 0 0 0 0 8 0.45 0";
    {
        std::istringstream in(bytes_of(t.dir / (t.base + ".INP")));
        std::string text, line;
        for (int n = 1; std::getline(in, line); ++n) text += (n == 6 ? line + cap : line) + "\n";
        write_text(t.dir / (t.base + ".INP"), text);
    }
    const served_session s = serve(t.dir, t.base, request("kept", m) + "quit\n", "cap_kept");
    ASSERT_EQ(s.ids.size(), 1u);
    EXPECT_EQ(s.answers.at("kept").status, 0) << s.answers.at("kept").message;
    expect_same_as_files(s.answers.at("kept"), run_trial_input(t, m, "kept", cap), t, {2}, "kept");
}

// The same requests in other orders give the same answer per id: nothing of
// one run (stresses, hardening, displacements, counters, monitor lines, the
// constraints a second stage adds) reaches the next.
TEST(ServedRequests, AnswerPerIdDoesNotDependOnTheOrder) {
    const template_folder t = example_template("drained");
    std::vector<material_values> list = candidates_around(template_material(t));
    // Index 6 is thus a copy of index 3, and c3 and c6 must give the same table although other
    // runs lie between them.
    material_values repeated = list[3];
    list.push_back(repeated); // a candidate asked twice
    std::vector<std::size_t> forward(list.size()), shuffled;
    for (std::size_t i = 0; i < forward.size(); ++i) forward[i] = i;
    // A permutation of 0 to 6 in which each candidate has another predecessor than in forward
    // order; c6 even runs before its twin c3. It has to grow with candidates_around, which the
    // size check below enforces.
    shuffled = {4, 1, 6, 0, 5, 3, 2};
    ASSERT_EQ(shuffled.size(), list.size());
    const served_session a = serve(t.dir, t.base, requests_of(list, forward), "forward");
    const served_session b = serve(t.dir, t.base, requests_of(list, shuffled), "shuffled");
    ASSERT_EQ(a.answers.size(), list.size());
    ASSERT_EQ(b.answers.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string id = "c" + std::to_string(i);
        const served_answer& x = a.answers.at(id);
        const served_answer& y = b.answers.at(id);
        EXPECT_EQ(x.status, y.status) << id;
        EXPECT_EQ(x.message, y.message) << id;
        EXPECT_EQ(x.table, y.table) << id;
        EXPECT_EQ(x.control, y.control) << id;
        EXPECT_EQ(x.monitors, y.monitors) << id;
    }
    // Different candidates answer differently: the comparison above can fail.
    EXPECT_NE(a.answers.at("c0").table, a.answers.at("c1").table);
    EXPECT_EQ(a.answers.at("c3").table, a.answers.at("c6").table);
}

// A Newton-Raphson specimen whose collapse limit a weak material cannot keep
// (exit code 4) while an elastic one can.
struct collapse_template {
    template_folder t;
    material_values elastic, weak;
};

collapse_template make_collapse_template() {
    setup s;
    s.ConsStress = 0.0;
    s.ViscoFlag = 0;
    s.DEPuse = 0;
    s.dLoad = 0.25;
    s.ITmax = 1000;
    s.CollapseErr = 1.0e-6;
    s.ErrTol = 1.0e-6;
    s.AutoStep = 1;
    s.second_monitored = 2;
    fs::path dir;
    const run_result r = run(s, dir); // writes the inputs (and one run's files, removed below)
    // Confirms that this set-up does end with code 4 before its inputs serve as a template.
    EXPECT_EQ(r.exit_code, 4) << r.console;
    collapse_template c;
    c.t.dir = test_folder("collapse");
    c.t.base = "sample";
    for (const char* suffix : {".INP", ".BMP", ".MSH.INP", ".LOAD.INP", ".DISP.INP"})
        fs::copy_file(dir / ("sample" + std::string(suffix)), c.t.dir / ("sample" + std::string(suffix)));
    // The 18 values follow the order of a material line. The two sets differ at indices 4, 8 and
    // 13, with 30 against 10, and at 5, 11 and 15, with 1000 against 0.
    c.elastic = {0, 40, 0.3, 0, 30, 1000, 100, 200, 30, 100, 200, 1000, 300, 30, 300, 1000, 0, 0};
    c.weak = {0, 40, 0.3, 0, 10, 0, 100, 200, 10, 100, 200, 0, 300, 10, 300, 0, 0, 0};
    return c;
}

TEST(ServedRequests, AFailedRunIsAnsweredAndTheNextIsRightAsAlone) {
    const collapse_template c = make_collapse_template();
    // The weak request goes first, so anything a failed run left behind in the server would show
    // in the elastic answer, which is compared with a run in a fresh process. Without a quit, the
    // session ends with the input.
    const served_session s =
        serve(c.t.dir, c.t.base, request("weak", c.weak) + request("elastic", c.elastic), "weak_first");
    ASSERT_EQ(s.ids, (std::vector<std::string>{"weak", "elastic"}));
    const served_answer& weak = s.answers.at("weak");
    EXPECT_EQ(weak.status, 4);
    EXPECT_NE(weak.message.find("could not reach equilibrium"), std::string::npos) << weak.message;
    // A failed run's files are written as well; its answer holds them the same.
    expect_same_as_files(weak, run_trial_input(c.t, c.weak, "weak"), c.t, {4, 2}, "weak");
    const served_answer& elastic = s.answers.at("elastic");
    EXPECT_EQ(elastic.status, 0) << elastic.message;
    expect_same_as_files(elastic, run_trial_input(c.t, c.elastic, "elastic"), c.t, {4, 2}, "elastic");
}

// line carries no newline, since the test adds it. id is the one expected in the answer, a dash
// where none is reported, and message_part may occur anywhere in the head.
struct malformed_case {
    std::string line;
    int status;
    const char* id;
    const char* message_part;
};

// The text starts with a blank, so it can follow an id or another such text. values_text(2, "nan")
// gives 1.0 twice and then nan, which makes nan value 3.
std::string values_text(int count, const char* last = nullptr) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " 1.0";
    if (last != nullptr) text += std::string(" ") + last;
    return text;
}

TEST(ServedRequests, MalformedLinesGetAnAnswerNamingTheFault) {
    const collapse_template c = make_collapse_template();
    material_values nu_half = c.elastic;
    nu_half[2] = 0.5;
    const std::string long_id(65, 'x');
    const std::vector<malformed_case> cases = {
        {"", -6, "-", "is empty"},
        {"   \t ", -6, "-", "is empty"},
        {"hello there", -6, "-", "found \"hello\""},
        {"quit now", -6, "-", "found \"quit\""},
        {"run", -6, "-", "the id after \"run\" is missing"},
        {"run a1 1 2 3", -6, "a1", "18 to 30 material values expected after the id, found 3"},
        {"run a2" + values_text(31), -6, "a2", "found 31"},
        // The optional values: m beyond 0..1, and a state law cut short.
        {request("b1", c.elastic).substr(0, request("b1", c.elastic).size() - 1) + " 1.5", -1, "b1",
         "material set 1: stiffness exponent m 1.5 outside 0..1"},
        {"run b2" + values_text(21), -1, "b2", "21 values; the state law needs all of values 21 to 27"},
        {"run a3" + values_text(17, "abc"), -6, "a3", "material value 18 \"abc\" is not a number"},
        {"run a4" + values_text(3, "1.5x") + values_text(14), -6, "a4", "material value 4 \"1.5x\""},
        {"run a5" + values_text(5, "+-2") + values_text(12), -6, "a5", "material value 6 \"+-2\""},
        {"run " + long_id + values_text(18), -6, "-", "longer than 64 characters"},
        {"run a6 " + std::string(5000, '1'), -6, "-", "longer than 4096 characters"},
        {request("a7", nu_half).substr(0, request("a7", nu_half).size() - 1), -1, "a7",
         "request line 15: material set 1: Poisson's ratio 0.5 outside (-1, 0.5)."},
        {"run a8" + values_text(2, "nan") + values_text(15), -1, "a8",
         "value 3 of 18 is not a finite number"},
        {"run a9" + values_text(1, "1e999") + values_text(16), -1, "a9",
         "value 2 of 18 is not a finite number"},
    };
    std::string requests;
    for (const malformed_case& m : cases) requests += m.line + "\n";
    // Then a good one, with a Windows line end.
    std::string good = request("good", c.elastic);
    good.insert(good.size() - 1, "\r");
    requests += good + "quit\r\n" + request("after_quit", c.elastic);

    const fs::path answers_dir = c.t.dir / "served_malformed";
    const served_session s = serve(c.t.dir, c.t.base, requests, "malformed");
    EXPECT_EQ(s.exit_code, 0);
    ASSERT_EQ(s.ids.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(s.ids[i], cases[i].id) << "line " << i + 1;
    // Answers of the same id "-" overwrite one another in the map: read them in order.
    const std::string text = bytes_of(answers_dir / "answers.txt");
    std::size_t pos = 0;
    next_line(text, pos); // greeting
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const malformed_case& m = cases[i];
        const std::string head = next_line(text, pos);
        const std::string expected_head =
            "answer " + std::string(m.id) + " " + std::to_string(m.status) + " ";
        EXPECT_EQ(head.rfind(expected_head, 0), 0u) << "line " << i + 1 << ": " << head;
        EXPECT_NE(head.find(m.message_part), std::string::npos) << "line " << i + 1 << ": " << head;
        EXPECT_EQ(next_line(text, pos), "end " + std::string(m.id)) << "line " << i + 1;
    }
    const served_answer& a = s.answers.at("good");
    EXPECT_EQ(a.status, 0) << a.message;
    expect_same_as_files(a, run_trial_input(c.t, c.elastic, "good"), c.t, {4, 2}, "after malformed lines");
    EXPECT_EQ(s.answers.count("after_quit"), 0u);
}

TEST(ServedRequests, UnusableInputsAreToldOnTheFirstLine) {
    const collapse_template c = make_collapse_template();
    fs::remove(c.t.dir / "sample.MSH.INP");
    const served_session s = serve(c.t.dir, c.t.base, request("x", c.elastic), "no_mesh");
    // The failure takes the place of the ready greeting, with status and reason on the same line,
    // and the waiting request gets no answer.
    EXPECT_EQ(s.greeting.rfind("kestrin-serve 1 failed -3 ", 0), 0u) << s.greeting;
    EXPECT_NE(s.greeting.find("sample.MSH.INP"), std::string::npos) << s.greeting;
    EXPECT_EQ(s.exit_code, 256 - 3);
    EXPECT_TRUE(s.ids.empty());
}

} // namespace
