// korvo --collect: the table of many working folders, built from hand-made
// engine, exit-record, identifiability and best-fit files.
#include "collect.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

const char* const best_header = "  Itr    Objective      Phenots\n";

// A best-file record: generation, objective and the values 1, 2, ..., 18 plus an offset.
std::string best_record(int generation, double objective, double offset) {
    char text[64];
    std::snprintf(text, sizeof text, "%5d %12.5f", generation, objective);
    std::string line = text;
    for (int i = 1; i <= 18; ++i) {
        std::snprintf(text, sizeof text, " %12.5f", i + offset);
        line += text;
    }
    return line + "\n";
}

// The best-fit table as korvo writes it, with the given measured and
// simulated deviators (the other columns hold 1).
std::string best_fit_table(const std::vector<std::pair<double, double>>& deviators,
                           const char* line_end = "\n") {
    std::string text = "          e1   Exp:s1-s3   FEM:s1-s3   Exp:s1/s3   FEM:s1/s3       Exp:u       FEM:u "
                       "Exp:s1e/s3e FEM:s1e/s3e" +
                       std::string(line_end);
    double e1 = 0.0;
    for (const auto& [measured, simulated] : deviators) {
        char row[256];
        e1 += 0.5;
        std::snprintf(row, sizeof row, "%12.4E %12.4E %12.4E %12.4E %12.4E %12.4E %12.4E %12.4E %12.4E%s", e1,
                      measured, simulated, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, line_end);
        text += row;
    }
    return text;
}

// Parsed table: header names to column, rows as cells (no quoted commas in these tests).
struct Table {
    std::map<std::string, std::size_t> column;
    std::vector<std::vector<std::string>> rows;
    const std::string& cell(std::size_t row, const std::string& name) const {
        return rows.at(row).at(column.at(name));
    }
};

// RFC 4180 cells: a quoted cell may hold commas and doubled quotes.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            cells.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

Table parse(const std::string& text) {
    Table table;
    std::size_t start = 0;
    bool header = true;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const auto cells = split(text.substr(start, end - start));
        if (header) {
            for (std::size_t i = 0; i < cells.size(); ++i) table.column[cells[i]] = i;
            header = false;
        } else {
            table.rows.push_back(cells);
        }
        start = end + 1;
    }
    return table;
}

class Collect : public testing::Test {
  protected:
    TempDir dir;
    std::vector<std::string> errors;

    // A working folder with the given tests and identifications.
    std::string folder(const std::string& name, const std::vector<std::string>& tests,
                       const std::vector<std::string>& identifications) {
        const std::string f = dir / name;
        std::filesystem::create_directories(f + "/GA");
        for (const auto& t : tests) write_file(f + "/" + t + ".exp.txt", "h=76 r=19\n");
        for (const auto& g : identifications) write_file(f + "/GA/" + g + ".GA", "settings\n");
        return f;
    }
    Table collect(const std::vector<std::string>& folders) {
        return parse(korvo::collect_table(folders, errors));
    }
};

TEST_F(Collect, HeaderNamesEveryColumnInOrder) {
    const Table t = collect({});
    ASSERT_EQ(t.column.size(), 8u + 18u + 18u + 3u);
    const char* const first[] = {"folder",      "identification", "tests",           "status",
                                 "failed_step", "exit_code",      "best_generation", "best_objective"};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(t.column.at(first[i]), i);
    EXPECT_EQ(t.column.at("rho"), 8u);
    EXPECT_EQ(t.column.at("psir"), 25u);
    EXPECT_EQ(t.column.at("rho_verdict"), 26u);
    EXPECT_EQ(t.column.at("psir_verdict"), 43u);
    EXPECT_EQ(t.column.at("correlated"), 44u);
    EXPECT_EQ(t.column.at("deviator_rms_percent"), 45u);
    EXPECT_EQ(t.column.at("reason"), 46u);
    EXPECT_TRUE(t.rows.empty());
}

// The record of the highest objective is the identification's result: a
// later, lower record (the engine's best since a window move) does not hide it.
TEST_F(Collect, BestObjectiveAndParametersFromTheBestRecord) {
    const std::string f = folder("a", {"triax"}, {"triax"});
    write_file(f + "/GA/triax.best.txt", std::string(best_header) + best_record(1, 0.5, 0.0) + best_header +
                                             best_record(4, 2.25, 0.5) + best_header +
                                             best_record(6, 1.75, 3.0) + "\r\n");
    write_file(korvo::exit_record_path(f, "triax"), "batch 0\nbest 0\n");
    const Table t = collect({f});
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.cell(0, "folder"), f);
    EXPECT_EQ(t.cell(0, "identification"), "triax");
    EXPECT_EQ(t.cell(0, "tests"), "triax");
    EXPECT_EQ(t.cell(0, "status"), "done");
    EXPECT_EQ(t.cell(0, "best_generation"), "4");
    EXPECT_EQ(t.cell(0, "best_objective"), "2.25");
    EXPECT_EQ(t.cell(0, "rho"), "1.5");
    EXPECT_EQ(t.cell(0, "E"), "2.5");
    EXPECT_EQ(t.cell(0, "psir"), "18.5");
    EXPECT_TRUE(errors.empty());
}

TEST_F(Collect, StatusFromTheExitRecord) {
    struct Case {
        const char* record; // nullptr: no exit record
        bool best_file;
        const char* status;
        const char* failed_step;
        const char* exit_code;
        const char* reason; // in the reason cell; "" for an empty one
    } cases[] = {
        {"batch 0\nbest 0\n", true, "done", "", "0", ""},
        {"batch 0\r\n", true, "done", "", "0", ""}, // the best candidate was not re-run
        {"batch 3\n", true, "failed", "batch", "3", ""},
        {"batch 4\n", false, "failed", "batch", "4", ""},
        {"batch 0\nbest 4\n", true, "failed", "best", "4", ""},
        // Stopped by the scheduler's warning signal, to be continued.
        {"batch interrupted\n", true, "interrupted", "batch", "", ""},
        {"batch 0\nbest interrupted\n", true, "interrupted", "best", "", ""},
        // Recorded as done, but no best record to show.
        {"batch 0\nbest 0\n", false, "corrupt", "", "0", "GA/x.best.txt: missing"},
        {nullptr, true, "unrecorded", "", "", ""},
        {nullptr, false, "not run", "", "", ""},
    };
    int n = 0;
    std::size_t expected_errors = 0;
    for (const Case& c : cases) {
        if (*c.reason != '\0') ++expected_errors;
        const std::string f = folder("status" + std::to_string(n++), {"x"}, {"x"});
        if (c.record != nullptr) write_file(korvo::exit_record_path(f, "x"), c.record);
        if (c.best_file)
            write_file(f + "/GA/x.best.txt", std::string(best_header) + best_record(2, 1.0, 0.0));
        const Table t = collect({f});
        ASSERT_EQ(t.rows.size(), 1u);
        const std::string label = c.record != nullptr ? c.record : "(none)";
        EXPECT_EQ(t.cell(0, "status"), c.status) << label;
        EXPECT_EQ(t.cell(0, "failed_step"), c.failed_step) << label;
        EXPECT_EQ(t.cell(0, "exit_code"), c.exit_code) << label;
        EXPECT_EQ(t.cell(0, "best_objective"), c.best_file ? "1" : "") << label;
        if (*c.reason == '\0')
            EXPECT_EQ(t.cell(0, "reason"), "") << label;
        else
            EXPECT_NE(t.cell(0, "reason").find(c.reason), std::string::npos) << label << t.cell(0, "reason");
    }
    EXPECT_EQ(errors.size(), expected_errors);
}

// RMS of (simulated - measured) deviator over the rows, in % of the largest
// measured magnitude: differences 3 and -4 give sqrt((9 + 16) / 2) = 3.5355,
// peak 200, so 1.768 %.
TEST_F(Collect, FitErrorFromTheBestFitTable) {
    const std::string f = folder("fit", {"triax"}, {"triax"});
    write_file(f + "/triax.exp.txt.best.txt", best_fit_table({{100.0, 103.0}, {200.0, 196.0}}, "\r\n"));
    const Table t = collect({f});
    EXPECT_EQ(t.cell(0, "deviator_rms_percent"), "1.768");
    EXPECT_TRUE(errors.empty());

    // A table with more columns than today's reads the same through its heads.
    std::string wider = "  e1 Exp:ev FEM:ev Exp:s1-s3 FEM:s1-s3\n 0.5 0 0 100 103\n 1.0 0 0 200 196\n";
    write_file(f + "/triax.exp.txt.best.txt", wider);
    EXPECT_EQ(collect({f}).cell(0, "deviator_rms_percent"), "1.768");
}

TEST_F(Collect, IdentifiabilityVerdictsAndCorrelatedPairs) {
    const std::string f = folder("ident", {"A", "B"}, {"joint"});
    write_file(f + "/A.exp.txt.identifiability.txt", "name value std_error_percent_of_range verdict\n"
                                                     "E 40.2 1.5E+000 determined\n"
                                                     "phip 36.4 4.2 fair\n"
                                                     "nu 0.22 60 undetermined\n"
                                                     "correlated E phip 0.93\n"
                                                     "correlated nu psif -0.95\n");
    const Table t = collect({f});
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.cell(0, "tests"), "A;B"); // one identification of both tests
    EXPECT_EQ(t.cell(0, "E_verdict"), "determined");
    EXPECT_EQ(t.cell(0, "phip_verdict"), "fair");
    EXPECT_EQ(t.cell(0, "nu_verdict"), "undetermined");
    EXPECT_EQ(t.cell(0, "rho_verdict"), ""); // held fixed: no line
    EXPECT_EQ(t.cell(0, "correlated"), "E/phip 0.93;nu/psif -0.95");
    EXPECT_TRUE(errors.empty());
}

// An identification that searched the stiffness and the state law records
// 27 values: the table then carries the laws' columns, with units, after the
// 18 (and their verdicts after the 18 verdicts), an 18-value identification
// beside it leaves them empty, and the e0 cell holds each test's own void
// ratio (the record's e0 only switches the law on).
TEST_F(Collect, LawColumnsWhenAnIdentificationSearchedThem) {
    const std::string laws = folder("laws", {"A", "B"}, {"series"});
    write_file(laws + "/A.exp.txt", "h=100 r=50 e0=0.8168\n");
    write_file(laws + "/B.exp.txt", "h=100 r=50 e0=0.7993\r\n");
    char text[64];
    std::string record = "    2      0.64721";
    const double law_values[9] = {0.722, 100.0, 1.0, 1.054, 0.677, 12.328, 1.0, 0.765, 2.563};
    for (int i = 1; i <= 27; ++i) {
        std::snprintf(text, sizeof text, " %12.5f", i <= 18 ? i : law_values[i - 19]);
        record += text;
    }
    write_file(laws + "/GA/series.best.txt", std::string(best_header) + record + "\n");
    write_file(laws + "/A.exp.txt.identifiability.txt", "name value std_error_percent_of_range verdict\n"
                                                        "E 25.0 0.56 fair\n"
                                                        "m 0.722 3.2 poor\n"
                                                        "a_psi 2.563 1.0 fair\n"
                                                        "correlated Q a_psi -0.977\n");
    const std::string plain = folder("plain", {"C"}, {"C"});
    write_file(plain + "/GA/C.best.txt", std::string(best_header) + best_record(1, 0.5, 0.0));
    const Table t = collect({laws, plain});
    ASSERT_EQ(t.column.size(), 8u + 27u + 27u + 3u);
    EXPECT_EQ(t.column.at("psir"), 25u);
    const char* const heads[] = {"m [-]", "p_ref [kPa]", "e0 [-]", "e_max [-]", "e_min [-]",
                                 "Q [-]", "R [-]",       "a_phi [deg]", "a_psi [deg]"};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(t.column.at(heads[i]), 26u + i) << heads[i];
    EXPECT_EQ(t.column.at("rho_verdict"), 35u);
    EXPECT_EQ(t.column.at("a_psi_verdict"), 61u);
    EXPECT_EQ(t.column.at("reason"), 64u);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.cell(0, "status"), "unrecorded");
    EXPECT_EQ(t.cell(0, "psir"), "18");
    EXPECT_EQ(t.cell(0, "m [-]"), "0.722");
    EXPECT_EQ(t.cell(0, "p_ref [kPa]"), "100");
    EXPECT_EQ(t.cell(0, "e0 [-]"), "0.8168;0.7993");
    EXPECT_EQ(t.cell(0, "Q [-]"), "12.328");
    EXPECT_EQ(t.cell(0, "a_psi [deg]"), "2.563");
    EXPECT_EQ(t.cell(0, "E_verdict"), "fair");
    EXPECT_EQ(t.cell(0, "m_verdict"), "poor");
    EXPECT_EQ(t.cell(0, "a_psi_verdict"), "fair");
    EXPECT_EQ(t.cell(0, "Q_verdict"), "");
    EXPECT_EQ(t.cell(0, "correlated"), "Q/a_psi -0.977");
    EXPECT_EQ(t.cell(1, "psir"), "18");
    EXPECT_EQ(t.cell(1, "m [-]"), "");
    EXPECT_EQ(t.cell(1, "a_psi [deg]"), "");
    for (const auto& row : t.rows) EXPECT_EQ(row.size(), t.column.size());
    EXPECT_TRUE(errors.empty());

    // An oedometer identification with the compression cap records 30
    // values: the cap's columns come after the laws', in their units.
    const std::string cap = folder("cap", {"OE"}, {"OE"});
    std::string cap_record = "    3      0.91000";
    for (int i = 1; i <= 30; ++i) {
        std::snprintf(text, sizeof text, " %12.5f", i <= 18 ? i : i == 28 ? 27.5 : i == 29 ? 0.45 : 0.0);
        cap_record += text;
    }
    write_file(cap + "/GA/OE.best.txt", std::string(best_header) + cap_record + "\n");
    const Table with_cap = collect({cap, plain});
    ASSERT_EQ(with_cap.column.size(), 8u + 30u + 30u + 3u);
    EXPECT_EQ(with_cap.cell(0, "E_oed [MPa]"), "27.5");
    EXPECT_EQ(with_cap.cell(0, "K0nc [-]"), "0.45");
    EXPECT_EQ(with_cap.cell(0, "p_p0 [kPa]"), "0");
    EXPECT_EQ(with_cap.cell(1, "E_oed [MPa]"), "");
    EXPECT_TRUE(errors.empty());

    // A void ratio that is not one is named; its cell stays empty, the others are kept.
    write_file(laws + "/B.exp.txt", "h=100 r=50 e0=-0.3\n");
    const Table bad = collect({laws});
    ASSERT_EQ(bad.rows.size(), 1u);
    EXPECT_EQ(bad.cell(0, "e0 [-]"), "0.8168;");
    EXPECT_EQ(bad.cell(0, "m [-]"), "0.722");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(laws + "/B.exp.txt: line 1: \"e0=-0.3\" is not a void ratio above 0"),
              std::string::npos)
        << errors[0];
}

// Tests sharing a folder: identified jointly under one GA file, each test's
// fit error in the order of the tests; identified apart, one row each.
TEST_F(Collect, FoldersWithSeveralTests) {
    const std::string joint = folder("joint", {"A", "B"}, {"series"});
    write_file(joint + "/B.exp.txt.best.txt", best_fit_table({{100.0, 102.0}}));
    const std::string apart = folder("apart", {"A", "B"}, {"A", "B"});
    write_file(apart + "/GA/B.best.txt", std::string(best_header) + best_record(3, 4.0, 0.0));
    const Table t = collect({joint, apart});
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.cell(0, "identification"), "series");
    EXPECT_EQ(t.cell(0, "tests"), "A;B");
    EXPECT_EQ(t.cell(0, "deviator_rms_percent"), ";2.000");
    EXPECT_EQ(t.cell(1, "identification"), "A");
    EXPECT_EQ(t.cell(1, "tests"), "A");
    EXPECT_EQ(t.cell(1, "status"), "not run");
    EXPECT_EQ(t.cell(2, "identification"), "B");
    EXPECT_EQ(t.cell(2, "status"), "unrecorded");
    EXPECT_EQ(t.cell(2, "best_objective"), "4");
}

// A bad file leaves its cells empty, is named with what is wrong, and the
// other rows are still written.
TEST_F(Collect, BadFilesAreNamedAndLeaveTheirCellsEmpty) {
    const std::string record = std::string(best_header) + best_record(1, 0.5, 0.0);
    std::string not_a_number = record + best_header + best_record(2, 0.7, 0.0);
    not_a_number.replace(not_a_number.rfind("0.70000"), 7, "    nan");
    // 31 values after the objective: one more than the material line, its
    // laws and the cap hold.
    std::string too_long = best_record(1, 0.5, 0.0);
    too_long.pop_back();
    for (int i = 0; i < 13; ++i) too_long += " 1.0";
    struct Case {
        const char* file;
        std::string text;
        const char* message;
        const char* status; // a damaged best file or exit record leaves no result
    } cases[] = {
        {"/GA/x.best.txt", "  Itr    Objective      Phenots\n    1      0.50000      1.0 2.0\n",
         "line 2: neither the header", "corrupt"},
        {"/GA/x.best.txt", "  Itr    Objective      Phenots\n", "no record of a best candidate", "corrupt"},
        // Cut inside the second record's header, or right after it: the
        // first record need not be the best.
        {"/GA/x.best.txt", record + "  Itr    Objec", "line 3: neither the header", "corrupt"},
        {"/GA/x.best.txt", record + best_header, "ends with a header and no record after it", "corrupt"},
        {"/GA/x.best.txt", not_a_number, "line 4: neither the header", "corrupt"},
        {"/GA/x.best.txt", std::string(best_header) + too_long + "\n", "18 to 30 finite values", "corrupt"},
        {"/GA/x.exit.txt", "batch zero\n", "expected \"batch CODE\"", "corrupt"},
        {"/GA/x.exit.txt", "best 0\n", "no line \"batch CODE\"", "corrupt"},
        {"/x.exp.txt.best.txt", "e1 q\n1 2\n", "no column \"Exp:s1-s3\"", "not run"},
        {"/x.exp.txt.best.txt", best_fit_table({}), "no rows", "not run"},
        {"/x.exp.txt.identifiability.txt", "head\nE 40 1.5\n", "expected \"name value", "not run"},
        {"/x.exp.txt.identifiability.txt", "head\ngamma 40 1.5 fair\n", "unknown parameter \"gamma\"",
         "not run"},
    };
    int n = 0;
    for (const Case& c : cases) {
        errors.clear();
        const std::string f = folder(std::string("bad") + std::to_string(n++), {"x"}, {"x"});
        write_file(f + c.file, c.text);
        const Table t = collect({f, dir / "missing"});
        // Every folder named has its row, the missing one too.
        ASSERT_EQ(t.rows.size(), 2u) << c.file;
        ASSERT_EQ(errors.size(), 2u) << c.file;
        EXPECT_NE(errors[0].find(f + c.file), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        EXPECT_EQ(t.cell(0, "status"), c.status) << c.text;
        EXPECT_NE(t.cell(0, "reason").find(c.message), std::string::npos) << t.cell(0, "reason");
        EXPECT_EQ(t.cell(0, "best_objective"), "") << c.text;
        EXPECT_NE(errors[1].find("missing: no such folder"), std::string::npos) << errors[1];
        EXPECT_EQ(t.cell(1, "folder"), dir / "missing");
        EXPECT_EQ(t.cell(1, "status"), "missing");
        EXPECT_EQ(t.cell(1, "reason"), "no such folder");
    }
}

// Folder names from a list with CRLF line ends, given as words (a shell's
// expansion keeps the CR) or as the list itself, name the folders.
TEST_F(Collect, FolderListsWithCrlfEnds) {
    const std::string f = folder("site/K1", {"x"}, {"x"});
    write_file(korvo::exit_record_path(f, "x"), "batch 0\r\nbest 0\r\n");
    write_file(f + "/GA/x.best.txt", std::string(best_header) + best_record(2, 1.0, 0.0));
    write_file(dir / "list.txt", "# site\r\n" + f + " --effective\r\n\r\n" + (dir / "none") + "\r\n");
    const std::string out = dir / "out.csv", err = dir / "err.txt";
    const auto run = [&](const std::string& arguments) {
        const int status = std::system(
            (std::string(KORVO_BIN) + " --collect " + arguments + " >" + out + " 2>" + err).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("\"" + f + "\r\""), 0) << read_file(err);
    Table t = parse(read_file(out));
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.cell(0, "status"), "done");
    EXPECT_EQ(t.cell(0, "folder"), f);

    EXPECT_EQ(run("--list " + (dir / "list.txt")), 1); // the second entry does not exist
    t = parse(read_file(out));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.cell(0, "status"), "done");
    EXPECT_EQ(t.cell(1, "folder"), dir / "none");
    EXPECT_EQ(t.cell(1, "status"), "missing");
    EXPECT_NE(read_file(err).find("none: no such folder"), std::string::npos) << read_file(err);
}

TEST_F(Collect, FolderWithACommaIsQuoted) {
    const std::string f = folder("site 3, \"BH1\"", {"x"}, {"x"});
    const std::string text = korvo::collect_table({f}, errors);
    const std::string row = text.substr(text.find('\n') + 1);
    EXPECT_EQ(row.substr(0, row.find(",x,")), "\"" + dir.path() + "site 3, \"\"BH1\"\"\"");
}

} // namespace
