// The tables a spreadsheet opens, the fit figures they and the report show,
// and the file kinds told by a name's suffix.
#include "fit_measures.h"
#include "identifiability.h"
#include "picture_format.h"
#include "program_run.h"
#include "result_tables.h"
#include "series_batch.h"
#include "simulated_results.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korvo_test::read_file;
using korvo_test::TempDir;

// The fields of one CSV line, quotes undone.
std::vector<std::string> csv_fields(const std::string& line) {
    // Starting with one empty field makes the count one more than the unquoted commas: an empty
    // line gives one empty field, and "a," gives "a" and "".
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote, so the second is skipped. The
            // length test comes first, so a closing quote at the end of the line reads nothing
            // past it and falls to the next branch.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// A final newline adds no empty line, so the line counts checked below are exact. A carriage
// return would stay in the line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(PlainDecimal, NoExponentSevenSignificantDigitsAtMostTwentyDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    // The edges are in the last cases: 123456789 keeps all nine digits before the point, 1.5e-20
    // is rounded to 2 in the twentieth decimal, and -1e-30 and -0.0 lose their sign along with
    // their digits.
    for (const Case& c : {Case{0.0, "0"}, Case{40.0, "40"}, Case{328.5, "328.5"}, Case{-0.5, "-0.5"},
                          Case{0.000012345, "0.000012345"}, Case{1.0 / 3.0, "0.3333333"},
                          Case{123456789.0, "123456789"}, Case{2.5973648597520054, "2.597365"},
                          Case{-1e-30, "0"}, Case{1.5e-20, "0.00000000000000000002"}, Case{-0.0, "0"}}) {
        const std::string text = korvo::plain_decimal(c.value);
        EXPECT_EQ(text, c.text) << c.value;
        // The comma is checked too, since a decimal comma would split the number into two CSV
        // fields.
        EXPECT_EQ(text.find_first_of("eE,"), std::string::npos);
    }
    // Not-a-number and infinity become an empty text, not a word.
    EXPECT_EQ(korvo::plain_decimal(std::nan("")), "");
    EXPECT_EQ(korvo::plain_decimal(HUGE_VAL), "");
}

// Measured rows at strains 0, 1, 2 % (deviator 10, 20, 30; stress ratio 2,
// 3, 4; no pore pressure: drained) and simulated rows at 1 and 2 %.
class FitTables : public ::testing::Test {
  protected:
    // Rows count from 1. ITR stays below ITRmax, because a run at its limit has no pairs to
    // compare.
    void SetUp() override {
        s.h = 76.0;
        s.ITRmax = 100;
        s.ITR = 3;
        s.maxData = 3;
        for (int j = 1; j <= 3; ++j) {
            auto& row = s.Data[static_cast<std::size_t>(j)];
            row[5] = j - 1;
            row[15] = 10.0 * j;
            row[13] = 1.0 + j;
            row[14] = 1.0 + j;
            row[4] = 0.1 * j; // volumetric strain [%]
        }
    }
    // Fills simulated row g, also counted from 1, and raises maxResults to the highest row filled.
    // Columns 9 and 10 get the same ratio, as measured columns 13 and 14 do, so a test expects one
    // figure whichever pair is compared.
    void simulated(int g, double e, double q, double ratio) {
        auto& row = s.Results[static_cast<std::size_t>(g)];
        row[7] = e;
        row[8] = q;
        row[9] = ratio;
        row[10] = ratio;
        if (g > s.maxResults) s.maxResults = g;
    }
    TempDir dir;
    std::unique_ptr<korvo::KorvoState> state = std::make_unique<korvo::KorvoState>();
    // Declared after the pointer because members are initialized in declaration order, and this
    // reference needs the state to exist.
    korvo::KorvoState& s = *state;
};

TEST_F(FitTables, RmsOverThePairsTheObjectiveScores) {
    // Deviator off by +3 and -4: RMS sqrt((9 + 16) / 2); ratio off by 0.5 twice.
    simulated(1, 1.0, 23.0, 3.5);
    simulated(2, 2.0, 26.0, 4.5);
    const korvo::FitMeasure q = korvo::fit_measure(s, korvo::FitQuantity::deviator);
    // Pairs are matched by strain, not by row number: simulated rows 1 and 2 meet measured rows 2
    // and 3 (23 - 20 = 3, 26 - 30 = -4). The measured row at 0 % has no partner.
    EXPECT_EQ(q.pairs, 2);
    EXPECT_DOUBLE_EQ(q.rms, std::sqrt(12.5));
    EXPECT_DOUBLE_EQ(korvo::fit_measure(s, korvo::FitQuantity::stress_ratio).rms, 0.5);
    // A drained test has no pore pressure to compare; the simulated
    // volumetric strain exists only when it is scored.
    EXPECT_TRUE(std::isnan(korvo::fit_measure(s, korvo::FitQuantity::pore_pressure).rms));
    EXPECT_TRUE(std::isnan(korvo::fit_measure(s, korvo::FitQuantity::volumetric_strain).rms));
    s.VolumetricAnalysis = true;
    // SimulatedVolumetric shares its row number with Results. The differences are 0.5 - 0.2 = 0.3
    // and 0.0 - 0.3 = -0.3, so the RMS is 0.3.
    s.SimulatedVolumetric[1] = 0.2 + 0.3; // measured 0.2 at 1 %
    s.SimulatedVolumetric[2] = 0.3 - 0.3;
    EXPECT_NEAR(korvo::fit_measure(s, korvo::FitQuantity::volumetric_strain).rms, 0.3, 1e-12);
    // The square root of 12.5 is 3.536, and divided by the largest measured deviator, 30, it is
    // 11.8 %.
    EXPECT_EQ(korvo::fit_caption(s, korvo::FitQuantity::deviator), "RMS 3.5 kPa (11.8 % of the peak)");
    // A run that reached its iteration limit has no scored pairs.
    s.ITR = s.ITRmax;
    EXPECT_TRUE(std::isnan(korvo::fit_measure(s, korvo::FitQuantity::deviator).rms));
    EXPECT_EQ(korvo::fit_caption(s, korvo::FitQuantity::deviator), "");
}

TEST_F(FitTables, BestFitCsvBesideTheTableHoldsItsNumbers) {
    simulated(1, 1.0, 23.0, 3.5);
    simulated(2, 2.0, 26.125, 4.5);
    s.VolumetricAnalysis = true;
    s.SimulatedVolumetric[1] = 0.25;
    s.SimulatedVolumetric[2] = 1e-5;
    const korvo::ObjectiveResult r = korvo::compute_objective(s);
    // This one call writes both the whitespace table and the CSV file; only the last suffix of the
    // given path changes for the latter.
    korvo::write_best_fit_table(s, r, dir / "t.exp.txt.best.txt");
    EXPECT_EQ(korvo::best_fit_csv_path(dir / "t.exp.txt.best.txt"), dir / "t.exp.txt.best.csv");
    const std::string csv = read_file(dir / "t.exp.txt.best.csv");
    EXPECT_EQ(csv.find('\r'), std::string::npos);
    const std::vector<std::string> lines = lines_of(csv);
    // A heading and one line for each of the two simulated rows; the unpaired measured row at 0 %
    // gets none.
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> heads = csv_fields(lines[0]);
    ASSERT_EQ(heads.size(), 11u);
    for (const std::string& head : heads) EXPECT_NE(head.find(" ["), std::string::npos) << head; // a unit
    EXPECT_EQ(heads[1], "measured deviator q [kPa]");
    // Every number of the whitespace table, in the same order.
    const std::vector<std::string> table = lines_of(read_file(dir / "t.exp.txt.best.txt"));
    ASSERT_EQ(table.size(), 3u);
    for (std::size_t line = 1; line < 3; ++line) {
        const std::vector<std::string> fields = csv_fields(lines[line]);
        ASSERT_EQ(fields.size(), heads.size());
        std::istringstream numbers(table[line]);
        for (const std::string& field : fields) {
            double expected = 0.0;
            ASSERT_TRUE(numbers >> expected);
            EXPECT_EQ(field.find_first_of("eE"), std::string::npos) << field;
            // The margin is relative, about 0.0026 for 26.125, to allow for the rounding of both
            // texts. The small constant keeps a comparison with zero possible.
            EXPECT_NEAR(std::strtod(field.c_str(), nullptr), expected, 1e-4 * std::fabs(expected) + 1e-12);
        }
    }
    EXPECT_EQ(csv_fields(lines[2])[2], "26.125");
    EXPECT_EQ(csv_fields(lines[2])[10], "0.00001");
}

TEST(IdentifiedValuesCsv, OneRowPerValueWithUnitRangeAndFindings) {
    std::vector<double> values(korvo::material_values, 1.0);
    values[1] = 40.3125;
    // Equal limits stand for a fixed value; only index 1, which is E, gets a real range.
    std::vector<std::pair<double, double>> ranges(korvo::material_values, {1.0, 1.0});
    ranges[1] = {20.0, 80.0};
    korvo::IdentifiabilityReport report;
    korvo::ParameterFinding e;
    e.name = "E";
    e.value = 40.3125;
    e.std_error = 0.25;
    e.percent_of_range = 0.25 / 60.0 * 100.0;
    e.verdict = korvo::Verdict::determined;
    // Set by hand although 40.3125 lies well inside 20 to 80: the remark expected below has to
    // come from this flag, not from comparing the value with its range.
    e.at_bound = true;
    e.note = "a note, with a comma and \"quotes\"";
    // E is value 1 but finding 0, so findings must be matched by name; matched by position, this
    // one would land in the density row.
    report.parameters.push_back(e);
    const std::vector<std::string> lines =
        lines_of(korvo::identified_values_csv(values.data(), ranges, &report));
    ASSERT_EQ(lines.size(), 1u + korvo::material_values);
    const std::vector<std::string> heads = csv_fields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(csv_fields(lines[i]).size(), heads.size()) << i;
    const std::vector<std::string> young = csv_fields(lines[2]);
    EXPECT_EQ(young[0], "E");
    EXPECT_EQ(young[1], "Young's modulus");
    EXPECT_EQ(young[2], "MPa");
    EXPECT_EQ(young[3], "40.3125");
    EXPECT_EQ(young[4], "20");
    EXPECT_EQ(young[5], "80");
    EXPECT_EQ(young[6], "yes");
    EXPECT_EQ(young[7], "0.25");
    EXPECT_EQ(young[10], "determined");
    // The bound remark comes first, joined to the note by a semicolon. The comma and quotes come
    // back unchanged only if the writer quoted the field and doubled its quotes.
    EXPECT_EQ(young[11], "at a bound of the search range; a note, with a comma and \"quotes\"");
    // A fixed value: no findings.
    const std::vector<std::string> density = csv_fields(lines[1]);
    EXPECT_EQ(density[6], "no");
    EXPECT_EQ(density[7], "");
    EXPECT_EQ(density[10], "");
}

TEST(OutputFileKinds, ToldByTheSuffix) {
    struct Case {
        const char* path;
        korvo::PictureFormat picture;
        korvo::ReportFormat report;
    };
    using P = korvo::PictureFormat;
    using R = korvo::ReportFormat;
    // Case is ignored and only the last suffix counts, so r.html.txt is no report. A dot in a
    // folder name does not count, nor does one that begins the file name. A PDF is both a picture
    // and a report.
    for (const Case& c : {Case{"fit.png", P::png, R::unknown}, Case{"/w/fit.SVG", P::svg, R::unknown},
                          Case{"a/b.pdf", P::pdf, R::pdf}, Case{"fit.jpg", P::unknown, R::unknown},
                          Case{"fit", P::unknown, R::unknown}, Case{"dir.png/fit", P::unknown, R::unknown},
                          Case{"/w/.png", P::unknown, R::unknown}, Case{"r.html", P::unknown, R::html},
                          Case{"R.HTM", P::unknown, R::html}, Case{"r.html.txt", P::unknown, R::unknown}}) {
        EXPECT_EQ(korvo::picture_format(c.path), c.picture) << c.path;
        EXPECT_EQ(korvo::report_format(c.path), c.report) << c.path;
        // The path checks must agree with the format functions: the problem text is empty exactly
        // when the kind is known.
        EXPECT_EQ(korvo::picture_path_problem(c.path, "--plot").empty(), c.picture != P::unknown) << c.path;
        EXPECT_EQ(korvo::report_path_problem(c.path).empty(), c.report != R::unknown) << c.path;
    }
    EXPECT_NE(korvo::picture_path_problem("fit.jpg", "--plot").find("fit.jpg"), std::string::npos);
    // A series names each test's picture before the suffix that tells its kind.
    EXPECT_EQ(korvo::picture_of_test("/w/fit.svg", "s50"), "/w/fit.s50.svg");
    // The test's name goes before the last suffix, which keeps its capitals.
    EXPECT_EQ(korvo::picture_of_test("/w/fit.PDF", "s50"), "/w/fit.s50.PDF");
}

// A picture or report whose suffix names no kind korvo writes is refused
// before anything runs: a usage error naming the file, no engine file made.
TEST(OutputFileKinds, UnknownSuffixIsRefusedBeforeTheIdentification) {
    TempDir dir;
    // Only the measured file exists. The solver input and GA file named below are never made, so
    // the refusal has to come before they are needed.
    korvo_test::write_file(dir / "t.exp.txt", "h=76 r=19\n");
    struct Case {
        const char* option;
        const char* file;
    };
    // The option decides which kinds are allowed: r.png would do for --plot but not for --report.
    for (const Case& c : {Case{"--plot", "fit.jpg"}, Case{"--plot", "fit"}, Case{"--report", "r.docx"},
                          Case{"--report", "r.png"}}) {
        const korvo_test::ProgramRun run =
            korvo_test::korvo_run("--batch --exp " + (dir / "t.exp.txt") + " --fem " + (dir / "FEM/t.INP") +
                                      " --ga " + (dir / "GA/t.GA") + " " + c.option + " " + (dir / c.file),
                                  dir);
        // Exit code 2 marks a usage error.
        EXPECT_EQ(run.code, 2) << c.option << " " << c.file;
        EXPECT_NE(run.err.find(std::string(c.option) + " " + (dir / c.file)), std::string::npos) << run.err;
        EXPECT_FALSE(korvo_test::exists(dir / c.file));
        EXPECT_FALSE(korvo_test::exists(dir / "GA/t.DORN"));
    }
}

} // namespace
