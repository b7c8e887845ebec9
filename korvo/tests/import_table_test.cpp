// korvo --import: laboratory tables to measured-test files.
#include "experimental_file.h"
#include "import_table.h"
#include "test_files.h"
#include "volumetric_strain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

namespace {

using korvo_test::exists;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

// The outcome of one run of import(). An empty `error` means success, and only then does `state`
// hold the rows read back from the written file. After a refusal `state` is still allocated but
// nothing was read into it, so tests check `error` with ASSERT before they look at the rows.
struct Imported {
    std::string error, report;
    std::unique_ptr<korvo::KorvoState> state = std::make_unique<korvo::KorvoState>();
};

// Runs a table text through the whole path: the text goes to lab.txt, import_table writes
// out.exp.txt, and the measured-file reader loads that into the state. Tests thus check what a
// later run would read, not the importer's internals. The request is taken by value, so the paths
// and specimen sizes filled in here do not reach the caller's copy, which can be reused for the
// next table.
Imported import(const TempDir& dir, const std::string& table, korvo::ImportRequest request = {}) {
    Imported result;
    write_file(dir / "lab.txt", table);
    request.table_path = dir / "lab.txt";
    request.out_path = dir / "out.exp.txt";
    // import_table refuses an output that exists already, so the file of an earlier call in the
    // same directory must go first. It also lets a test conclude after a refusal that this very
    // call wrote nothing.
    std::remove(request.out_path.c_str());
    // A size of 0 counts as not given. The fallbacks of 100 and 25 are what later checks expect in
    // `h` and `r` and in the file's first line, "h=100 r=25".
    if (request.height_mm == 0.0) request.height_mm = 100.0;
    if (request.radius_mm == 0.0) request.radius_mm = 25.0;
    result.error = korvo::import_table(request, result.report);
    // Read back only after a success, since a refused import leaves no file to read.
    if (result.error.empty()) korvo::read_experimental_file(*result.state, request.out_path);
    return result;
}

// Every layout below describes the same two rows of an undrained test with
// a back pressure of 200 kPa: cell pressure s3 = 300, deviator 0 and 90,
// pore pressure 200 and 230, axial strain 0 and 1.5 %, volumetric strain 0.
// Without the back pressure: s3 = 100, s1 = 100 and 190, u = 0 and 30.
struct Layout {
    const char* what;
    std::string table;
    // What the user vouches for when a check would refuse the table.
    korvo::ImportRequest::StrainUnit strain_unit = korvo::ImportRequest::StrainUnit::unchecked;
    // Defaults to unchecked like the strain unit, so a layout names a unit only where the importer
    // would otherwise refuse the numbers as implausible.
    korvo::ImportRequest::StressUnit stress_unit = korvo::ImportRequest::StressUnit::unchecked;
    // Turns the sign of strains and total stresses but not of the pore pressure: the row -1.5,
    // -90, -330, 230 stands for 1.5, 90, 330, 230.
    bool compression_negative = false;
};

using Unit = korvo::ImportRequest;

// UTF-16 text of an ASCII string, with its byte-order mark.
std::string utf16(const std::string& ascii, bool little_endian) {
    // The byte-order mark, FF FE for little-endian and FE FF for big-endian. Neither literal
    // contains a zero byte, so building the string from a C literal keeps both bytes.
    std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
        // Each ASCII character takes two bytes, its own and a zero: 'e' gives 65 00 in
        // little-endian and 00 65 in big-endian. The zero has to be appended as a char; an empty
        // string literal in its place would add nothing.
        bytes += little_endian ? c : '\0';
        bytes += little_endian ? '\0' : c;
    }
    return bytes;
}

// The reference table in its plainest form. Its second row gives sigma3 = p - q/3 = 330 - 30 = 300
// and sigma1 = 300 + 90 = 390. It must stand before the layouts, whose initialisers encode it,
// because objects of one source file are initialised in the order they are defined.
const std::string plain_two_rows = "eps1 q p u\n0 0 300 200\n1.5 90 330 230\n";

// Each entry reaches the same stresses by another route. Effective stresses get the pore pressure
// added back, 160 + 230 = 390 and 70 + 230 = 300; a mean effective stress of 100 with u = 230 is
// again p = 330. A strain of 0.015 as a fraction is 1.5 %, and 0.33 MPa is 330 kPa. Void ratio and
// time columns are extras that must not disturb the result.
const Layout same_test_layouts[] = {
    {"tabs, units line, p and q", "Time\tAxial strain\tq\tp\tu\tVolumetric strain\n"
                                  "[s]\t[%]\t[kPa]\t[kPa]\t[kPa]\t[%]\n"
                                  "0\t0\t0\t300\t200\t0\n"
                                  "60\t1.5\t90\t330\t230\t0\n"},
    {"semicolons with decimal commas, sigma1 and sigma3",
     "eps1 [%];sigma1 (kPa);sigma3 (kPa);Pore pressure\r\n"
     "\r\n"
     "0,0;300,0;300,0;200,0\r\n"
     "1,5;390,0;300,0;230,0\r\n"},
    {"commas, effective stresses and u", "ea,s1',s3',u\n"
                                         "0.0,100,100,200\n"
                                         "1.5,160,70,230\n"},
    {"blanks, p' and q", "eps1 q p' u\n"
                         "% kPa kPa kPa\n"
                         "0 0 100 200\n"
                         "1.5 90 100 230\n"},
    {"headings with blanks over tab-separated rows, two-line heading",
     "Time of test  Axial strain  Deviator stress  Mean stress  Pore pressure  Void ratio\r\n"
     "[s]           [%]           [kPa]            [kPa]        [kPa]          [-]\r\n"
     "\r\n"
     "0\t0\t0\t300\t200\t0.8\r\n"
     "60\t1.5\t90\t330\t230\t0.79\r\n"},
    {"quoted headings, semicolons", "\"Axial strain\";\"q\";\"p\";\"Pore pressure\";\n"
                                    "\"0\";\"0\";\"300\";\"200\";\n"
                                    "1,5;90;330;230;\n"},
    {"a heading line behind a comment mark", "** eps1 q p u\n0 0 300 200\n1.5 90 330 230\n"},
    {"line ends CR alone (old Mac)", "eps1 q p u\r0 0 300 200\r1.5 90 330 230\r"},
    {"UTF-16, little-endian", utf16(plain_two_rows, true)},
    {"UTF-16, big-endian", utf16(plain_two_rows, false)},
    {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + plain_two_rows},
    {"strains as fractions, said so", "eps1 q p u\n0 0 300 200\n0.015 90 330 230\n",
     Unit::StrainUnit::fraction},
    {"stresses in MPa, said so", "eps1 q p u\n0 0 0.3 0.2\n1.5 0.09 0.33 0.23\n", Unit::StrainUnit::unchecked,
     Unit::StressUnit::mpa},
    {"compression negative, said so", "eps1 q p u\n0 0 -300 200\n-1.5 -90 -330 230\n",
     Unit::StrainUnit::unchecked, Unit::StressUnit::unchecked, true},
};

TEST(ImportTable, LayoutsOfOneTestGiveOneMeasuredFile) {
    TempDir dir;
    korvo::ImportRequest request;
    // Takes the first row's pore pressure, 200 kPa, off the cell pressure and off every pore
    // pressure. All layouts need it, so it is set once outside the loop.
    request.back_pressure = korvo::ImportRequest::BackPressure::first;
    for (const Layout& layout : same_test_layouts) {
        // The request is shared by all layouts, so all three settings are written on each pass.
        // Setting them only where a layout differs would carry, say, the fraction unit over into
        // the next table.
        request.strain_unit = layout.strain_unit;
        request.stress_unit = layout.stress_unit;
        request.compression_negative = layout.compression_negative;
        const Imported r = import(dir, layout.table, request);
        ASSERT_EQ(r.error, "") << layout.what;
        const korvo::KorvoState& s = *r.state;
        EXPECT_EQ(s.h, 100.0);
        EXPECT_EQ(s.r, 25.0);
        ASSERT_EQ(s.maxData, 2) << layout.what;
        // The values after the back pressure is removed: 390 - 200 = 190 for the second sigma1,
        // 300 - 200 = 100 for sigma3 and 230 - 200 = 30 for the second pore pressure.
        const double s1[2] = {100.0, 190.0}, s3 = 100.0, u[2] = {0.0, 30.0}, e1[2] = {0.0, 1.5};
        for (int j = 1; j <= 2; ++j) {
            // Rows and columns of Data count from 1, while the expected arrays count from 0, hence
            // `k`. For the second row the checks below expect 145 and 45 in columns 10 and 11, 115
            // in column 12, the ratios 190/100 = 1.9 and 160/70 = 2.286 in columns 13 and 14, and
            // the deviator 90 in column 15.
            const auto& row = s.Data[static_cast<std::size_t>(j)];
            const int k = j - 1;
            EXPECT_NEAR(row[3], u[k], 1e-9) << layout.what << " row " << j;
            EXPECT_NEAR(row[5], e1[k], 1e-12) << layout.what << " row " << j;
            EXPECT_NEAR(row[10], (s1[k] + s3) / 2.0, 1e-9) << layout.what << " row " << j;
            EXPECT_NEAR(row[11], (s1[k] - s3) / 2.0, 1e-9) << layout.what << " row " << j;
            EXPECT_NEAR(row[12], (s1[k] + s3) / 2.0 - u[k], 1e-9) << layout.what << " row " << j;
            EXPECT_NEAR(row[13], s1[k] / s3, 1e-12) << layout.what << " row " << j;
            EXPECT_NEAR(row[14], (s1[k] - u[k]) / (s3 - u[k]), 1e-12) << layout.what << " row " << j;
            EXPECT_NEAR(row[15], s1[k] - s3, 1e-9) << layout.what << " row " << j;
            // Holds both for the layout with a volumetric column of zeros and for those without
            // such a column.
            EXPECT_EQ(row[korvo::volumetric_column], 0.0);
            // Columns that a triaxial import leaves at 0. Column 6 is among them even for the
            // layout that lists void ratios of 0.8 and 0.79; the oedometer record further down
            // does find its void ratio there.
            for (int c : {1, 2, 6, 7, 8, 9}) EXPECT_EQ(row[static_cast<std::size_t>(c)], 0.0);
        }
    }
}

// The headings of this table are tied to quantities by explicit maps, and the back pressure comes
// as a number instead of from the first row. For the row checked, sigma1 = 100 + 120 = 220, which
// gives the ratio 2.2, and the measured pore pressure of 50 becomes 50 - 50 = 0.
TEST(ImportTable, DrainedTableWithVolumetricStrainAndGivenBackPressure) {
    TempDir dir;
    korvo::ImportRequest request;
    request.back_pressure = korvo::ImportRequest::BackPressure::value;
    request.back_pressure_kpa = 50.0;
    // Cell pressure 150 with a back pressure of 50: s3 = 100, u = 0.
    const Imported r =
        import(dir,
               "StrainA\tDev\tCell\tBack\tVol\n"
               "0.5\t80\t150\t50\t0.2\n"
               "1.0\t120\t150\t50\t-0.1\n",
               [&] {
                   // Each pair is quantity first, heading second. "straina" differs from the
                   // table's "StrainA" in case, so the import succeeds only if headings are
                   // matched without regard to case.
                   request.maps = {
                       {"eps1", "straina"}, {"q", "Dev"}, {"sigma3", "Cell"}, {"u", "Back"}, {"epsv", "Vol"}};
                   return request;
               }());
    ASSERT_EQ(r.error, "");
    const auto& row = r.state->Data[2];
    EXPECT_NEAR(row[15], 120.0, 1e-9);
    EXPECT_NEAR(row[13], 220.0 / 100.0, 1e-12);
    EXPECT_NEAR(row[3], 0.0, 1e-12);
    // The volumetric strain keeps its sign: a negative value, dilation, must come through as
    // given.
    EXPECT_NEAR(row[korvo::volumetric_column], -0.1, 1e-15);
    EXPECT_NE(r.report.find("back pressure 50 kPa"), std::string::npos) << r.report;
}

// Tables that must be refused, each with the pieces its message has to contain. A message has to
// lead the user to the place in the table and, where an option would cure the trouble, to that
// option, so the pieces are mostly line numbers, column names, values and option names.
TEST(ImportTable, RefusalsNameLineAndColumn) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string table;
        // Every piece must occur somewhere in the message. Their order is not checked, so the
        // wording between them can change freely.
        std::vector<std::string> expected;
        double back_pressure_kpa = 0.0; // given when not 0
        // The last two fields have defaults, so most cases stop after the pieces. A case that sets
        // this one must spell out 0.0 for the back pressure before it.
        bool compression_negative = false;
    };
    // Texts with zero bytes are built with an explicit length, because a plain C literal would end
    // at the first one. In the text cut short, the literal is split after \xFE since the following
    // 'e' would otherwise be read as another hex digit. Some values are derived: 0.266667 kPa is p
    // - q/3 = 0.3 - 0.1/3, and the effective confining stress of -10 kPa is 100 - 110.
    const Case cases[] = {
        {"more headings than cells",
         "eps1\tq\tp\tVoid ratio\n0\t0\t100\n1\t50\t120\n",
         {"line 1", "4 headings over 3 cells", "line 2", "\"eps1\" | \"q\" | \"p\" | \"Void ratio\""}},
        {"headings set apart by single blanks over tab-separated rows",
         "eps1 q p\n0\t0\t100\n1\t50\t120\n",
         {"line 1", "1 heading over 3 cells", "\"eps1 q p\""}},
        {"a heading with a blank over blank-separated rows",
         "eps1 Void ratio q p\n0 0.8 0 100\n1 0.79 40 113\n",
         {"line 1", "5 headings over 4 cells", "\"Void\" | \"ratio\""}},
        {"compression-positive table given as compression-negative",
         "eps1 q p\n0 0 100\n2 60 120\n",
         {"line 2", "after --compression-negative", "leave the option out"},
         0.0,
         true},
        {"UTF-16 without a byte-order mark",
         std::string("e\0p\0s\0\n\0", 8),
         {"NUL byte at byte 1", "UTF-16"}},
        {"UTF-16 cut short",
         std::string("\xFF\xFE"
                     "e\0p",
                     5),
         {"odd number of bytes"}},
        {"UTF-32",
         std::string("\xFF\xFE\0\0"
                     "e\0\0\0",
                     8),
         {"UTF-32"}},
        {"strains as fractions",
         "eps1 q p\n0 0 100\n0.012 60 120\n",
         {"line 3", "column 1 \"eps1\"", "0.012 %", "--strain-unit fraction"}},
        {"stresses in MPa, and float noise kept out of the message",
         "eps1 q p\n0 0.1 0.3\n2 0.2 0.4\n",
         {"line 2", "0.266667 kPa", "--stress-unit MPa"}},
        {"stresses in Pa", "eps1 q p\n0 0 100000\n2 60000 120000\n", {"line 2", "100000 kPa", "10 MPa"}},
        {"a deviator negative throughout under a rising strain",
         "eps1 q p\n0 0 100\n1 -30 90\n2 -50 83\n",
         {"line 4", "mixed signs", "-50 kPa", "column 1 \"eps1\""}},
        {"compression counted negative",
         "eps1\tsigma1\tsigma3\n0\t-100\t-100\n-2\t-160\t-100\n",
         {"line 2", "column 3 \"sigma3\"", "-100 kPa", "--compression-negative"}},
        {"a back pressure above the cell pressure",
         "eps1 q p u\n0 0 600 200\n2 90 630 230\n",
         {"line 2", "back pressure 1000000 kPa", "cell pressure", "600 kPa"},
         1e6},
        {"an effective confining stress below 0",
         "eps1 sigma1 sigma3 u\n0 100 100 20\n2 150 100 110\n",
         {"line 3", "effective confining stress", "-10 kPa"}},
        {"a falling strain under a positive deviator",
         "eps1 q p\n0 0 100\n-1 40 113\n-2 60 120\n",
         {"line 4", "column 1 \"eps1\"", "mixed signs", "60 kPa on line 4"}},
        {"an oedometer table without its stress",
         "eps1\tVoid ratio\n0\t0.8\n0.5\t0.79\n",
         {"line 1", "oedometer", "sigma1", "--map sigma1="}},
        {"an oedometer table without its strain",
         "sigma1\tVoid ratio\n0\t0.8\n100\t0.79\n",
         {"line 1", "oedometer", "eps1", "--map eps1="}},
        {"an oedometer table in MPa", "sigma1 eps1\n0 0\n0.4 1.7\n0 1.1\n", {"line 3", "--stress-unit MPa"}},
        {"an oedometer table counting compression negative",
         "sigma1 eps1\n0 0\n-400 -1.7\n",
         {"line 3", "negative", "--compression-negative"}},
        {"no stress from which sigma3 follows", "eps1 q\n0 0\n1 50\n", {"line 2", "sigma3"}},
        {"no axial strain", "q p\n0 100\n", {"line 1", "eps1"}},
        {"decreasing strain",
         "eps1 q p\n%\n0 0 100\n2 60 120\n1.5 50 117\n",
         {"line 5", "column 1 \"eps1\"", "decreases"}},
        {"a word in a used cell",
         "eps1\tq\tp\n0\t0\t100\n1\tn/a\t120\n",
         {"line 3", "column 2 \"q\"", "n/a"}},
        {"an empty used cell", "eps1;q;p\n0;0;100\n1;;120\n", {"line 3", "column 2 \"q\""}},
        {"a short row", "eps1 q p\n0 0 100\n1 30\n", {"line 3", "column 3 \"p\"", "missing"}},
        {"a deviator spike of one row",
         "eps1\tq\tsigma3\n0\t0\t100\n1\t40\t100\n2\t3000000\t100\n3\t60\t100\n4\t62\t100\n",
         {"line 4", "3000000 kPa", "spike", "Remove or correct this row"}},
        {"an axial strain that never moves",
         "eps1\tq\tsigma3\n2\t0\t100\n2\t40\t100\n2.004\t60\t100\n",
         {"line 4", "column 1 \"eps1\"", "never moves", "--map eps1"}},
        {"a row with a cell more than the headings",
         "eps1\tq\tp\n0\t0\t100\n1\t30\t110\n2\t40\t113\t7\n",
         {"line 4", "4 cells under 3 headings", "\"7\" has no column"}},
        {"two columns read as one quantity",
         "eps1 ea q p\n0 0 0 100\n",
         {"line 1", "\"eps1\"", "\"ea\"", "--map"}},
        {"a zero confining stress", "eps1 sigma1 sigma3\n0 0 0\n", {"line 2", "stress ratio"}},
        {"headings only", "eps1 q p\n[%] [kPa] [kPa]\n", {"no row"}},
    };
    for (const Case& c : cases) {
        korvo::ImportRequest request;
        request.compression_negative = c.compression_negative;
        // The mode is switched to a given value only for a case that names one. Otherwise the
        // request keeps its default, as when the option is left out.
        if (c.back_pressure_kpa != 0.0) {
            request.back_pressure = korvo::ImportRequest::BackPressure::value;
            request.back_pressure_kpa = c.back_pressure_kpa;
        }
        const Imported r = import(dir, c.table, request);
        EXPECT_NE(r.error, "") << c.what;
        // Numbers in messages carry no float noise (a long run of digits).
        int run = 0, longest = 0;
        // The path is cut away before digits are counted, since the name of a temporary directory
        // may itself hold a long run of digits. If the path is absent, the whole message is
        // measured and the missing path fails its own check below.
        const std::size_t at = r.error.find(dir / "lab.txt");
        for (char ch : at == std::string::npos ? r.error : r.error.substr(at + (dir / "lab.txt").size())) {
            // Counts consecutive digits; any other character, the decimal point included, starts
            // over. "0.266667" has runs of 1 and 6, whereas the unrounded 0.26666666666666666
            // would have a run of 17.
            run = ch >= '0' && ch <= '9' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        // Seven digits is the room that the largest values quoted here need, 1000000 and 3000000
        // kPa.
        EXPECT_LE(longest, 7) << c.what << ": " << r.error;
        EXPECT_NE(r.error.find(dir / "lab.txt"), std::string::npos) << c.what << ": " << r.error;
        for (const std::string& part : c.expected)
            EXPECT_NE(r.error.find(part), std::string::npos) << c.what << ": " << r.error;
        // import() deleted any earlier output, so a file found here would come from this refused
        // table.
        EXPECT_FALSE(exists(dir / "out.exp.txt")) << c.what;
    }
}

// Faults in the options rather than in the table: an unknown quantity, a heading that does not
// occur, and a back pressure to be taken from a pore-pressure column the table lacks. The last
// part checks that an existing measured file survives.
TEST(ImportTable, OptionFaultsAndAnExistingOutput) {
    TempDir dir;
    korvo::ImportRequest request;
    request.maps = {{"strain", "eps1"}};
    EXPECT_NE(import(dir, "eps1 q p\n0 0 100\n", request).error.find("unknown quantity \"strain\""),
              std::string::npos);
    request.maps = {{"q", "Deviator"}};
    EXPECT_NE(import(dir, "eps1 q p\n0 0 100\n", request).error.find("no column is headed \"Deviator\""),
              std::string::npos);
    // The faulty map has to go first, or its error could be reported instead of the one about the
    // back pressure.
    request.maps.clear();
    request.back_pressure = korvo::ImportRequest::BackPressure::first;
    EXPECT_NE(import(dir, "eps1 q p\n0 0 100\n", request).error.find("--back-pressure first"),
              std::string::npos);

    // A measured file already there is the user's: never replaced.
    write_file(dir / "lab.txt", "eps1 q p\n0 0 100\n");
    write_file(dir / "kept.exp.txt", "measured\n");
    // This case calls import_table directly because the helper import() deletes the output
    // beforehand, which would remove the very file to be protected. The sizes are therefore set
    // here too, as the helper's fallbacks do not apply.
    korvo::ImportRequest keep;
    keep.table_path = dir / "lab.txt";
    keep.out_path = dir / "kept.exp.txt";
    keep.height_mm = 76.0;
    keep.radius_mm = 19.0;
    std::string report;
    EXPECT_NE(korvo::import_table(keep, report).find("exists already"), std::string::npos);
    // The refusal alone is not enough; the content must be unchanged as well, since opening a file
    // for writing would already have emptied it.
    EXPECT_EQ(read_file(dir / "kept.exp.txt"), "measured\n");
}

// Whether one line of `text` holds all `parts`, in order.
bool has_line(const std::string& text, const std::vector<std::string>& parts) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::size_t at = 0;
        bool all = true;
        for (const std::string& part : parts) {
            // The search resumes where the previous part ended, so the parts must follow each
            // other without overlap. A line with the same parts in another order does not count.
            at = line.find(part, at);
            all = all && at != std::string::npos;
            // Leaves before `at` is advanced, as npos plus a length would wrap round to a small,
            // valid-looking position.
            if (!all) break;
            at += part.size();
        }
        if (all) return true;
    }
    return false;
}

// Excerpts of two records of a public sand database, bytes as published
// (tests/data/sand_database/README.md), against tables a user would pick by
// hand from the same rows: sigma3 = p - q/3 and sigma1 = sigma3 + q of the
// drained record (the row whose axial strain steps back 0.05 % left out);
// u, sigma1 and sigma3 less the first row's pore pressure of 200.136 kPa for
// the undrained one. The measured files must agree within the hand table's
// decimals.
TEST(ImportTable, DatabaseRecordsAsPublishedEqualHandPickedTables) {
    TempDir dir;
    struct Case {
        const char* record;
        bool back_pressure_first;
        std::string hand_table;
        // Rows expected in the measured file, after rows that step back in strain are dropped.
        int rows;
    };
    const Case cases[] = {
        {"TMD17_excerpt.dat", false,
         "eps1 epsv sigma1 sigma3\n"
         "0 0 101.583073 99.628253\n"
         "0.026463332 0.020353205 116.433037 99.648417\n"
         "0.047634299 0.035618109 125.268297 99.587447\n"
         "22.33623058 -9.109909621 372.836667 103.486667\n"
         "22.48585712 -9.115923068 372.616667 103.656667\n"
         "22.48585712 -9.126562243 372.846667 103.676667\n"
         "22.53753003 -9.132113117 372.006667 103.736667\n",
         7},
        {"TMU4_excerpt.dat", true,
         "eps1 u sigma1 sigma3\n"
         "0.0000 0.0000 401.2050 401.3750\n"
         "0.0000 0.4640 402.3990 401.3110\n"
         "0.0000 0.9890 403.7160 401.3110\n"
         "0.0010 1.5740 405.1450 401.4310\n"
         "8.5004 -204.8103 2019.6097 400.9437\n"
         "8.5004 -204.8103 2019.6097 400.9437\n",
         6},
    };
    for (const Case& c : cases) {
        korvo::ImportRequest request;
        // The record is imported from where it lies in the test data, with its bytes untouched, so
        // the request is filled here and not by the helper.
        request.table_path = std::string(KORVO_TEST_DATA) + "/sand_database/" + c.record;
        request.out_path = dir / "record.exp.txt";
        request.height_mm = 100.0;
        request.radius_mm = 50.0;
        if (c.back_pressure_first) request.back_pressure = korvo::ImportRequest::BackPressure::first;
        // The column mapping is printed to a stream, so a temporary file catches it for reading
        // back. It disappears when closed.
        std::FILE* mapping = std::tmpfile();
        ASSERT_NE(mapping, nullptr);
        request.mapping_out = mapping;
        // Both records share one output name, and the second import would be refused if the first
        // one's file were still there.
        std::remove(request.out_path.c_str());
        std::string report;
        ASSERT_EQ(korvo::import_table(request, report), "") << c.record;
        // Going from writing to reading on one stream needs a repositioning call in between, and
        // the reading has to start at the first byte.
        std::rewind(mapping);
        std::string printed(4096, '\0');
        // Shrinks the buffer to the bytes actually read. A mapping longer than 4096 bytes would be
        // cut, and a line beyond that would not be found.
        printed.resize(std::fread(printed.data(), 1, printed.size(), mapping));
        std::fclose(mapping);
        EXPECT_TRUE(has_line(printed, {"1  \"eps1\"", "[%]", "eps1, axial strain"})) << printed;
        if (!c.back_pressure_first) {
            // The database's void ratio holds e, whatever its unit says.
            EXPECT_TRUE(has_line(printed, {"5  \"Void ratio\"", "[%]", "void ratio [-]"})) << printed;
            EXPECT_NE(report.find("void ratio at the start of shearing e0 0.758169"), std::string::npos)
                << report;
            EXPECT_TRUE(has_line(printed, {"6  \"q\"", "[kPa]", "q, deviator"})) << printed;
            EXPECT_NE(report.find("1 row dropped"), std::string::npos) << report;
            // The "p" column of this record does agree with its stresses, so no remark may appear;
            // the undrained record below must produce one.
            EXPECT_EQ(report.find("note:"), std::string::npos) << report;
        } else {
            EXPECT_NE(report.find("back pressure 200.136 kPa"), std::string::npos) << report;
            // The record's "p" is the effective mean stress: said, and not used.
            EXPECT_NE(report.find("column 7 \"p\" is not (s1 + 2 s3)/3"), std::string::npos) << report;
            EXPECT_NE(report.find("it holds p' instead"), std::string::npos) << report;
        }
        auto from_record = std::make_unique<korvo::KorvoState>();
        korvo::read_experimental_file(*from_record, request.out_path);
        // The first row's void ratio is recorded; an undrained record has none.
        EXPECT_EQ(from_record->MeasuredVoidRatio, c.back_pressure_first ? 0.0 : 0.758169085) << c.record;

        // No back pressure is requested for the hand table, because its columns already have it
        // taken off; its pore pressure starts at 0.
        korvo::ImportRequest hand;
        hand.height_mm = 100.0;
        hand.radius_mm = 50.0;
        const Imported by_hand = import(dir, c.hand_table, hand);
        ASSERT_EQ(by_hand.error, "") << c.record;
        // Both row counts must be right before the loop, which indexes both states up to `c.rows`.
        ASSERT_EQ(from_record->maxData, c.rows) << c.record;
        ASSERT_EQ(by_hand.state->maxData, c.rows) << c.record;
        EXPECT_EQ(from_record->h, 100.0);
        EXPECT_EQ(from_record->r, 50.0);
        // Every column is compared, derived ones included. The allowance grows with the value: for
        // a stress near 400 kPa it is 1e-5 + 4e-5 = 5e-5, half a unit in the fourth decimal of the
        // hand table.
        for (int j = 1; j <= c.rows; ++j)
            for (int col = 1; col <= korvo::data_columns; ++col) {
                const double a =
                    from_record->Data[static_cast<std::size_t>(j)][static_cast<std::size_t>(col)];
                const double b =
                    by_hand.state->Data[static_cast<std::size_t>(j)][static_cast<std::size_t>(col)];
                // Half a unit of the hand table's last decimal, and the ratios that follow from it.
                EXPECT_NEAR(a, b, 1e-5 + 1e-7 * std::fabs(b))
                    << c.record << " row " << j << " column " << col;
            }
    }
}

// A logger's record of 12 000 rows, sampled densely at small strains
// (strain grows with the square of the row number) to 10 %, with a peak
// deviator of 250 kPa at 3 % and softening after it.
std::string long_record(int rows, double peak_strain) {
    std::string table = "eps1\tq\tsigma3\n";
    for (int i = 0; i < rows; ++i) {
        // `x` runs from 0 to 1 over the record, so the strain runs from 0 to 10 % in steps that
        // widen towards the end. `rows` must be at least 2, or the division has a zero divisor.
        const double x = static_cast<double>(i) / (rows - 1), e1 = 10.0 * x * x;
        // The deviator rises linearly to 250 kPa at `peak_strain`, which must be above 0, and then
        // falls by 10 kPa per percent: with the peak at 3 % the record ends at 250 - 70 = 180.
        const double q = e1 <= peak_strain ? 250.0 * e1 / peak_strain : 250.0 - 10.0 * (e1 - peak_strain);
        char line[96];
        // Nine decimals keep the first steps apart. With 12000 rows the second strain is 10 /
        // 11999^2, about 7e-8 %, which fewer decimals would round to 0.
        std::snprintf(line, sizeof line, "%.9f\t%.6f\t100\n", e1, q);
        table += line;
    }
    return table;
}

// A triaxial table without a void-ratio column (an undrained record) takes
// the specimen's void ratio from the laboratory's record, so that a series
// of such tests can free the state law; a table that has the column, or an
// oedometer table, refuses it, naming the file.
TEST(ImportTable, VoidRatioOfATableWithoutTheColumn) {
    TempDir dir;
    korvo::ImportRequest request;
    request.void_ratio = 0.812;
    // The first pore pressure is 0.0, so the back pressure taken from it leaves the stresses as
    // they are.
    request.back_pressure = korvo::ImportRequest::BackPressure::first;
    const Imported undrained = import(dir,
                                      "eps1 u sigma1 sigma3\n0.0 0.0 401.2 401.3\n0.5 40.0 520.0 401.3\n"
                                      "1.0 60.0 600.0 401.3\n2.0 70.0 650.0 401.3\n",
                                      request);
    ASSERT_EQ(undrained.error, "");
    EXPECT_EQ(undrained.state->MeasuredVoidRatio, 0.812);
    EXPECT_NE(undrained.report.find("void ratio at the start of shearing e0 0.812 (--void-ratio), recorded on line 1"),
              std::string::npos)
        << undrained.report;
    struct Case {
        const char* what;
        const char* table;
        const char* message;
    } const cases[] = {
        {"a void-ratio column", "eps1 epsv q p e\n0 0 0 100 0.8\n1 0.2 50 116 0.79\n",
         "the table has a void-ratio column (column 5 \"e\"), which gives the void ratio at the start of "
         "shearing; leave --void-ratio out"},
        {"an oedometer table", "sigma1\teps1\tVoid ratio\n0\t0\t0.8\n100\t0.5\t0.79\n",
         "an oedometer table records its void ratio row by row; leave --void-ratio out"},
    };
    for (const Case& c : cases) {
        korvo::ImportRequest given;
        given.void_ratio = 0.812;
        const Imported refused = import(dir, c.table, given);
        // The file name and the message are looked for separately, so the text that joins them is
        // not fixed by this test.
        EXPECT_NE(refused.error.find(dir / "lab.txt"), std::string::npos) << c.what << ": " << refused.error;
        EXPECT_NE(refused.error.find(c.message), std::string::npos) << c.what << ": " << refused.error;
        EXPECT_FALSE(korvo_test::exists(dir / "out.exp.txt")) << c.what;
    }
}

TEST(ImportTable, LongRecordsThinnedEvenlyInAxialStrainKeepingPeakAndLastRow) {
    TempDir dir;
    const int rows = 12000;
    // The row nearest the peak strain of 3 %.
    const int peak_row = static_cast<int>(std::lround(std::sqrt(0.3) * (rows - 1)));
    // The strain exactly at that row, so that one row carries the full 250 kPa. For 12000 rows it
    // is row 6572 counted from 0, and the strain is 10 * (6572 / 11999)^2 = 2.99989 %. With the
    // peak at 3 % itself it would fall between two rows and no row would reach 250.
    const double peak_strain = 10.0 * std::pow(static_cast<double>(peak_row) / (rows - 1), 2.0);
    const std::string table = long_record(rows, peak_strain);
    struct Case {
        const char* what;
        korvo::Thinning thinning;
        int least, most;    // rows kept
        double widest_step; // largest axial-strain step between kept rows [%]
    };
    // The record's own widest step (at its end): a kept row may overshoot its strain by that much.
    const double row_step = 2.0 * 10.0 / (rows - 1);
    // The bounds follow from spreading 10 % of strain over the kept rows. For 200 rows a step may
    // be 10 / 197 = 0.0508 % plus the record's own widest step of 20 / 11999 = 0.0017 %. Every
    // third of 12000 rows makes 4000, and the peak and the last row may add two more, hence at
    // most 4002.
    const Case cases[] = {
        {"to the measured file's limit", {}, 4900, korvo::max_data_rows, 10.0 / 4997.0 + row_step},
        {"--rows 200", {korvo::Thinning::Mode::count, 200}, 195, 200, 10.0 / 197.0 + row_step},
        {"--every 3", {korvo::Thinning::Mode::every, 3}, 4000, 4002, 3.0 * 2.0 * 10.0 / (rows - 1)},
    };
    for (const Case& c : cases) {
        korvo::ImportRequest request;
        request.thinning = c.thinning;
        const Imported r = import(dir, table, request);
        ASSERT_EQ(r.error, "") << c.what;
        const korvo::KorvoState& s = *r.state;
        EXPECT_GE(s.maxData, c.least) << c.what;
        EXPECT_LE(s.maxData, c.most) << c.what;
        // The count in the report is compared with the rows read back, so the report cannot drift
        // from the file.
        EXPECT_NE(r.report.find("12000 rows thinned to " + std::to_string(s.maxData)), std::string::npos)
            << c.what << ": " << r.report;
        EXPECT_EQ(s.Data[1][5], 0.0) << c.what;
        EXPECT_NEAR(s.Data[static_cast<std::size_t>(s.maxData)][5], 10.0, 1e-9) << c.what;
        bool peak_kept = false;
        double widest = 0.0;
        for (int j = 1; j <= s.maxData; ++j) {
            const auto& row = s.Data[static_cast<std::size_t>(j)];
            // A kept row is a measured row and not an average, so its strain must match to the
            // nine decimals written in the table.
            peak_kept = peak_kept || std::fabs(row[5] - peak_strain) < 1e-9;
            EXPECT_LE(row[15], 250.0 + 1e-6) << c.what;
            if (j > 1) {
                // Rows added for the peak or the end must be sorted into place, so the strain may
                // not fall from one kept row to the next.
                EXPECT_GE(row[5], s.Data[static_cast<std::size_t>(j - 1)][5]) << c.what;
                widest = std::max(widest, row[5] - s.Data[static_cast<std::size_t>(j - 1)][5]);
            }
        }
        EXPECT_TRUE(peak_kept) << c.what;
        // The index differs from that of the rows: max[5] is the largest deviator, while column 5
        // of a row is the axial strain.
        EXPECT_NEAR(s.max[5], 250.0, 1e-6) << c.what;
        EXPECT_LE(widest, c.widest_step) << c.what;
    }

    // --every that still leaves too many rows is refused with the way out; nothing written.
    korvo::ImportRequest every_other;
    every_other.thinning = {korvo::Thinning::Mode::every, 2};
    const Imported refused = import(dir, table, every_other);
    // Every other row from the first makes 6000. The peak, row 6572 counted from 0, is already
    // among them, but the last row, 11999, is not and adds one: 6001, over the limit. Every third
    // row leaves about 4000, so that is the step proposed.
    EXPECT_NE(refused.error.find("--every 2 leaves 6001 of 12000 rows"), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("choose --every 3"), std::string::npos) << refused.error;
    EXPECT_FALSE(exists(dir / "out.exp.txt"));

    // A record within the limit keeps every row.
    const Imported short_record = import(dir, long_record(300, 3.0));
    // The stop here matters because the next line reads a state that is filled only after a
    // successful import.
    ASSERT_EQ(short_record.error, "");
    EXPECT_EQ(short_record.state->maxData, 300);
    EXPECT_EQ(short_record.report.find("thinned"), std::string::npos) << short_record.report;
}

// A logger's record as it comes: long, with uneven strain steps. The logger
// samples in time, so the strain rate sets the step: stretches of creep at
// almost constant strain (many rows per micro-strain), fast stretches with
// steps a hundred times wider, and pauses where the strain does not move;
// or (`steady`) one rate throughout, each step within +-50 % of it.
// Deviator: a rise to its peak at 2.2 %, then softening. Deterministic.
std::string uneven_record(int rows, unsigned seed, bool steady, double top = 0.0, int decimals = 9) {
    std::string table = "eps1\tq\tsigma3\n";
    // Factors for records with `top` set, drawn evenly. They average 7.6 / 6 = 1.27, so such a
    // record ends near 1.27 times `top`, for example about 12.7 % for 10.
    const double rates[] = {0.1, 0.5, 1.0, 1.0, 2.0, 3.0};
    double e1 = 0.0;
    // The start value mixes the seed with the row count, so records of different length also
    // differ in their steps. Unsigned arithmetic wraps by definition, which keeps the sequence
    // well defined.
    unsigned state = seed * 7919u + static_cast<unsigned>(rows);
    auto draw = [&state]() {
        // A linear congruential step. The lowest bits of such a generator are its least random, so
        // the next line drops eight of them and divides the other 24 by 2^24 = 16777216, which
        // gives a number from 0 up to but not including 1. This assumes a 32-bit unsigned.
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    for (int i = 0; i < rows; ++i) {
        // Without `steady` the kinds change every 700 rows: rows 0 to 699 creep, 700 to 1399 run
        // normally, 1400 to 2099 fast, 2100 to 2799 stand still, then it starts over.
        const int stretch = steady ? 1 : (i / 700) % 4; // creep, normal, fast, a pause
        const double step = stretch == 0 ? 2e-5 : stretch == 1 ? 4e-4 : stretch == 2 ? 4e-3 : 0.0;
        if (top > 0.0) { // a rate drawn for each row, the strain up to `top`
            // Here `stretch` and `step` play no part. This branch also moves the strain on row 0,
            // so the record need not start at 0, unlike the other branch, which leaves the first
            // row at exactly 0.
            e1 += top / rows * rates[static_cast<int>(draw() * 6.0) % 6];
        } else if (i > 0) {
            e1 += step * (0.5 + draw());
        }
        // The logger's resolution: the strain as written, and the deviator of that strain.
        char text[32];
        // The strain is rounded to text and read back before the deviator is computed, so the two
        // belong together as a reader of the table sees them. With three decimals many
        // neighbouring rows share one strain: 10 % over 30000 rows is about 0.0004 % per row.
        std::snprintf(text, sizeof text, "%.*f", decimals, e1);
        const double e = std::atof(text);
        // The small ripple of up to 0.006 kPa lets rows of equal strain differ in deviator before
        // the peak. At 1.1 % with i % 7 = 3 the value is 150 - 0.003 = 149.997. Beyond 2.2 % the
        // deviator falls by 8 kPa per percent.
        const double q = e <= 2.2 ? 300.0 * e / 2.2 - 0.001 * (i % 7) : 300.0 - 8.0 * (e - 2.2);
        char line[96];
        std::snprintf(line, sizeof line, "%s\t%.6f\t100\n", text, q);
        table += line;
    }
    return table;
}

// Thinning of long uneven records always fits the limit asked for, keeps
// the first row, the peak and the last, and its report names only options
// the user gave.
TEST(ImportTable, UnevenLongRecordsAlwaysFitTheLimitAndKeepFirstPeakAndLast) {
    TempDir dir;
    struct Case {
        int rows;
        bool steady;
        korvo::Thinning thinning;
        // The most rows that may remain. The test also requires at least nine tenths of it, so the
        // limit cannot be met by throwing most of the record away.
        int limit;
        double top = 0.0; // a rate drawn for each row up to this strain [%], written
        int decimals = 9; // with this many decimals
        unsigned seed = 1;
    } cases[] = {
        // Records whose every spaced strain finds a row of its own: thinned to
        // the limit + 1 before (a refusal naming --every, which nobody gave).
        {60000, true, {}, korvo::max_data_rows, 2.0, 4, 1},
        {30000, true, {}, korvo::max_data_rows, 10.0, 3, 1},
        {20000, true, {}, korvo::max_data_rows, 10.0, 3, 2},
        {60000, true, {korvo::Thinning::Mode::count, 5000}, 5000, 5.0, 3, 3},
        {12267, true, {}, korvo::max_data_rows, 10.0, 3},
        {10000, false, {}, korvo::max_data_rows},
        {12267, true, {}, korvo::max_data_rows},
        {12267, false, {}, korvo::max_data_rows},
        {30000, true, {}, korvo::max_data_rows},
        {60000, false, {}, korvo::max_data_rows},
        {12267, true, {korvo::Thinning::Mode::count, 5000}, 5000},
        {30000, false, {korvo::Thinning::Mode::count, 300}, 300},
        {60000, true, {korvo::Thinning::Mode::count, 4999}, 4999},
    };
    for (const Case& c : cases) {
        const std::string given = c.thinning.mode == korvo::Thinning::Mode::count
                                      ? "--rows " + std::to_string(c.thinning.n)
                                      : std::string("no option");
        SCOPED_TRACE(std::to_string(c.rows) + (c.steady ? " steady" : " uneven") + " rows to " +
                     std::to_string(c.top) + " %, " + given);
        const std::string table = uneven_record(c.rows, c.seed, c.steady, c.top, c.decimals);
        // The record's first, peak and last rows, read back as the import reads them.
        std::istringstream lines(table);
        std::string line;
        // Skips the heading line, on which reading a number would fail and end the loop below at
        // once.
        std::getline(lines, line);
        double first = -1.0, last = 0.0, peak_strain = 0.0, peak = -1e300;
        for (double e, q, s3; lines >> e >> q >> s3;) {
            if (first < 0.0) first = e;
            // Only a strictly larger deviator replaces the peak, so of several equal ones the
            // first is taken.
            if (q > peak) peak = q, peak_strain = e;
            last = e;
        }
        korvo::ImportRequest request;
        request.thinning = c.thinning;
        const Imported r = import(dir, table, request);
        ASSERT_EQ(r.error, "");
        const korvo::KorvoState& s = *r.state;
        EXPECT_LE(s.maxData, c.limit);
        // For a limit of 300 at least 270 rows must remain, for 5000 at least 4500.
        EXPECT_GE(s.maxData, c.limit * 9 / 10) << "thinned far below the limit";
        EXPECT_NEAR(s.Data[1][5], first, 1e-9);
        EXPECT_NEAR(s.Data[static_cast<std::size_t>(s.maxData)][5], last, 1e-9);
        bool peak_kept = false;
        for (int j = 1; j <= s.maxData; ++j) {
            const auto& row = s.Data[static_cast<std::size_t>(j)];
            // Strain and deviator must match in the same row. In records with coarse decimals
            // several rows share the peak's strain, so the strain alone would not prove that the
            // peak row was kept.
            peak_kept =
                peak_kept || (std::fabs(row[5] - peak_strain) < 1e-9 && std::fabs(row[15] - peak) < 1e-6);
        }
        EXPECT_TRUE(peak_kept);
        EXPECT_EQ(r.report.find("--every"), std::string::npos) << r.report;
        // The message may speak of --rows only to a user who gave it, so the check is skipped for
        // those cases.
        if (c.thinning.mode != korvo::Thinning::Mode::count) {
            EXPECT_EQ(r.report.find("--rows"), std::string::npos) << r.report;
        }
    }
}

TEST(ImportTable, SmallBackwardStepsOfAxialStrainDroppedLargerOnesRefused) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string table;
        int rows;             // kept; 0: refused
        std::string expected; // in the report or the error
    };
    const Case cases[] = {
        {"0.005 % back at 1 %", "eps1 q p\n0 0 100\n1 40 113\n0.995 41 114\n2 60 120\n", 3, "1 row dropped"},
        {"0.05 % back at 20 % (0.5 % of it is 0.1 %)",
         "eps1 q p\n0 0 100\n20 40 113\n19.95 41 114\n19.99 41 114\n21 60 120\n", 3, "2 rows dropped"},
        {"0.02 % back at 1 %", "eps1 q p\n0 0 100\n1 40 113\n0.98 41 114\n2 60 120\n", 0,
         "line 4: column 1 \"eps1\": the axial strain decreases (1 on line 3, 0.98 here), more than the 0.01 "
         "%"},
    };
    for (const Case& c : cases) {
        const Imported r = import(dir, c.table);
        if (c.rows == 0) {
            EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.what << ": " << r.error;
            EXPECT_FALSE(exists(dir / "out.exp.txt")) << c.what;
            // A refused table has no rows to look at, so the checks of the kept rows below are
            // left out.
            continue;
        }
        ASSERT_EQ(r.error, "") << c.what;
        EXPECT_EQ(r.state->maxData, c.rows) << c.what;
        EXPECT_NE(r.report.find(c.expected), std::string::npos) << c.what << ": " << r.report;
        for (int j = 2; j <= r.state->maxData; ++j)
            EXPECT_GE(r.state->Data[static_cast<std::size_t>(j)][5],
                      r.state->Data[static_cast<std::size_t>(j - 1)][5]);
    }
}

TEST(ImportTable, CommandLineOptions) {
    TempDir dir;
    // The strain of 0.02 and the stresses around 0.1 look like a fraction and MPa. Taken as
    // percent and kPa without a word from the user they are refused, which the first case relies
    // on.
    write_file(dir / "lab.txt", "eps1 q p\n0 0 0.1\n0.02 0.06 0.12\n");
    struct Case {
        std::vector<std::string> words;
        // 0 when the file was written, 1 when the table was refused, 2 when the options themselves
        // cannot be taken.
        int exit_code;
    };
    const std::string table = dir / "lab.txt";
    // Each case has its own output name, so none can fail merely because an earlier one wrote its
    // file. The cases with exit code 2 cover unknown units, a step of 0, row counts out of range,
    // and --rows together with --every.
    const Case cases[] = {
        {{table, dir / "a.exp.txt", "--height", "100", "--radius", "50"}, 1}, // fraction and MPa refused
        {{table, dir / "b.exp.txt", "--height", "100", "--radius", "50", "--strain-unit", "fraction",
          "--stress-unit", "MPa"},
         0},
        {{table, dir / "c.exp.txt", "--height", "100", "--radius", "50", "--strain-unit", "percent",
          "--stress-unit", "kPa"},
         0}, // both vouched for as they stand
        {{table, dir / "d.exp.txt", "--height", "100", "--radius", "50", "--strain-unit", "ratio"}, 2},
        {{table, dir / "e.exp.txt", "--height", "100", "--radius", "50", "--stress-unit", "Pa"}, 2},
        {{table, dir / "f.exp.txt", "--height", "100", "--radius", "50", "--every", "0"}, 2},
        {{table, dir / "g.exp.txt", "--height", "100", "--radius", "50", "--rows", "2"}, 2},
        {{table, dir / "h.exp.txt", "--height", "100", "--radius", "50", "--rows", "10", "--every", "2"}, 2},
        {{table, dir / "i.exp.txt", "--height", "100", "--radius", "50", "--rows", "5001"}, 2},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        // run_import takes pointers to writable characters, while the case is const, so the words
        // are copied first. The copy must not be resized once the pointers are taken. The list
        // starts with the table path; no program name or --import stands before it.
        std::vector<std::string> words = c.words;
        for (std::string& word : words) argv.push_back(word.data());
        EXPECT_EQ(korvo::run_import(static_cast<int>(argv.size()), argv.data()), c.exit_code) << c.words[1];
        // The file must exist exactly when the exit code is 0, so a refusal that leaves a file
        // behind fails as well.
        EXPECT_EQ(exists(c.words[1]), c.exit_code == 0) << c.words[1];
    }
}

} // namespace

namespace {

// The numeric rows of a record as published (lines with a digit first).
int numeric_rows(const std::string& text) {
    std::istringstream lines(text);
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find_first_not_of(" \t");
        // A minus sign counts as a start because extension rows may begin with a negative strain.
        // Blank lines give npos and are skipped, as are headings that begin with a letter or a
        // bracket. The result is a row count independent of the importer, against which dropped
        // rows would show.
        if (first != std::string::npos && ((line[first] >= '0' && line[first] <= '9') || line[first] == '-'))
            ++rows;
    }
    return rows;
}

} // namespace

// The two other kinds of a campaign, as published: an undrained extension
// record (axial strain and deviator negative, cell pressure 400 kPa against
// a back pressure of 199.801 kPa) and an oedometer record (sigma1 up to
// 407 kPa, down to 0, up again). Each measured file names its kind on its
// first line and keeps the rows as measured; a compression file does not.
TEST(ImportTable, ExtensionAndOedometerRecordsKeepTheirKindAndRows) {
    TempDir dir;
    const std::string data = std::string(KORVO_TEST_DATA) + "/sand_database/";

    korvo::ImportRequest extension;
    extension.back_pressure = korvo::ImportRequest::BackPressure::first;
    const Imported tmu = import(dir, read_file(data + "TMU12_excerpt.dat"), extension);
    ASSERT_EQ(tmu.error, "");
    EXPECT_EQ(tmu.state->lab_test, korvo::LabTest::extension);
    // 26 characters are the whole first line with its line end, so nothing may follow the kind.
    EXPECT_EQ(read_file(dir / "out.exp.txt").substr(0, 26), "h=100 r=25 kind=extension\n");
    const int n = tmu.state->maxData;
    EXPECT_EQ(n, numeric_rows(read_file(data + "TMU12_excerpt.dat")));
    for (int j = 2; j <= n; ++j) {
        const auto& row = tmu.state->Data[static_cast<std::size_t>(j)];
        EXPECT_LE(row[5], 0.0) << j;
        // The strain must fall from row to row: an extension record keeps its negative signs, and
        // a strain falling throughout is not taken for backward steps to be dropped.
        EXPECT_LT(row[5], tmu.state->Data[static_cast<std::size_t>(j - 1)][5]) << j;
    }
    // The excerpt's last row by hand: e1 -1.9883 %, q = 107.3117 - 400.1757,
    // u = 1.9627 - 199.8010 (the first row's u), sigma3' = 398.2130.
    const auto& last = tmu.state->Data[static_cast<std::size_t>(n)];
    EXPECT_DOUBLE_EQ(last[5], -1.9883);
    // The deviator is sigma1 - sigma3 = -292.864 kPa. The back pressure is taken off both stresses
    // and so cancels.
    EXPECT_NEAR(last[15], 107.3117 - 400.1757, 1e-9);
    EXPECT_NEAR(last[3], 1.9627 - 199.8010, 1e-9);
    // The effective ratio does not depend on the back pressure either: sigma1' = 107.3117 - 1.9627
    // = 105.3490 over 398.2130 gives 0.2646.
    EXPECT_NEAR(last[14], 105.3490 / 398.2130, 1e-6);
    // The maxima are magnitudes: 1.9883 and 292.864 are positive although the rows hold negative
    // values.
    EXPECT_NEAR(tmu.state->max[1], 1.9883, 1e-12);
    EXPECT_NEAR(tmu.state->max[5], 400.1757 - 107.3117, 1e-9);
    EXPECT_NE(tmu.report.find("extension"), std::string::npos) << tmu.report;

    const std::string oe8 = read_file(data + "OE8.dat");
    const Imported oed = import(dir, oe8);
    ASSERT_EQ(oed.error, "");
    EXPECT_EQ(oed.state->lab_test, korvo::LabTest::oedometer);
    EXPECT_EQ(read_file(dir / "out.exp.txt").substr(0, 26), "h=100 r=25 kind=oedometer\n");
    // Equal counts show that nothing was dropped, although the strain goes back on unloading by
    // far more than a triaxial table may.
    ASSERT_EQ(oed.state->maxData, numeric_rows(oe8));
    // Rows as measured, turns included: loading to 407.089 kPa at 1.692 %,
    // unloading to 0 at 1.060 %, reloading to 407.089 kPa at 1.869 %.
    int turns = 0, peak_row = 0;
    double direction = 0.0; // of the last step that changed sigma1
    for (int j = 1; j <= oed.state->maxData; ++j) {
        const auto& row = oed.state->Data[static_cast<std::size_t>(j)];
        // Columns 10 and 11 are half the sum and half the difference of sigma1 and sigma3, so
        // their sum is sigma1. Column 15, the difference itself, must equal it too, which means
        // that sigma3 is stored as 0.
        const double s1 = row[10] + row[11];
        EXPECT_DOUBLE_EQ(row[15], s1) << j;
        EXPECT_EQ(row[13], 0.0) << j;
        EXPECT_EQ(row[3], 0.0) << j;
        // Column 4 repeats the axial strain, as fits a test without radial strain.
        EXPECT_EQ(row[4], row[5]) << j;
        // Takes the first row at this stress. The reloading reaches 407.089 kPa again at the end,
        // but at 1.869 % strain instead of 1.692 %.
        if (s1 == 407.089 && peak_row == 0) peak_row = j;
        if (j > 1) {
            const double step = s1 - oed.state->Data[static_cast<std::size_t>(j - 1)][15];
            // A step against the previous direction gives a negative product. The direction starts
            // at 0, so the first step is no turn, and rows of equal stress leave it as it was, so
            // a pause before unloading neither counts nor hides the turn. The two turns are at the
            // peak and at the return to 0.
            if (step * direction < 0.0) ++turns;
            if (step != 0.0) direction = step;
        }
    }
    EXPECT_EQ(turns, 2);
    // Must stop the test on failure: with no peak found the next line would read row 0, which is
    // not a measured row.
    ASSERT_GT(peak_row, 0);
    EXPECT_DOUBLE_EQ(oed.state->Data[static_cast<std::size_t>(peak_row)][5], 1.692);
    EXPECT_DOUBLE_EQ(oed.state->Data[1][6], 0.83285);
    const auto& end = oed.state->Data[static_cast<std::size_t>(oed.state->maxData)];
    EXPECT_DOUBLE_EQ(end[5], 1.869);
    EXPECT_DOUBLE_EQ(end[15], 407.089);

    const Imported compression = import(dir, plain_two_rows);
    ASSERT_EQ(compression.error, "");
    EXPECT_EQ(compression.state->lab_test, korvo::LabTest::compression);
    // The 11 characters include the line end straight after r=25, which shows that a compression
    // file names no kind.
    EXPECT_EQ(read_file(dir / "out.exp.txt").substr(0, 11), "h=100 r=25\n");
}
