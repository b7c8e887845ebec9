// korvo --import: laboratory tables to measured-test files.
#include "experimental_file.h"
#include "import_table.h"
#include "test_files.h"
#include "volumetric_strain.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using korvo_test::exists;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

struct Imported {
    std::string error, report;
    std::unique_ptr<korvo::KorvoState> state = std::make_unique<korvo::KorvoState>();
};

Imported import(const TempDir& dir, const std::string& table, korvo::ImportRequest request = {}) {
    Imported result;
    write_file(dir / "lab.txt", table);
    request.table_path = dir / "lab.txt";
    request.out_path = dir / "out.exp.txt";
    std::remove(request.out_path.c_str());
    if (request.height_mm == 0.0) request.height_mm = 100.0;
    if (request.radius_mm == 0.0) request.radius_mm = 25.0;
    result.error = korvo::import_table(request, result.report);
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
};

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
};

TEST(ImportTable, LayoutsOfOneTestGiveOneMeasuredFile) {
    TempDir dir;
    korvo::ImportRequest request;
    request.back_pressure = korvo::ImportRequest::BackPressure::first;
    for (const Layout& layout : same_test_layouts) {
        const Imported r = import(dir, layout.table, request);
        ASSERT_EQ(r.error, "") << layout.what;
        const korvo::KorvoState& s = *r.state;
        EXPECT_EQ(s.h, 100.0);
        EXPECT_EQ(s.r, 25.0);
        ASSERT_EQ(s.maxData, 2) << layout.what;
        const double s1[2] = {100.0, 190.0}, s3 = 100.0, u[2] = {0.0, 30.0}, e1[2] = {0.0, 1.5};
        for (int j = 1; j <= 2; ++j) {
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
            EXPECT_EQ(row[korvo::volumetric_column], 0.0);
            for (int c : {1, 2, 6, 7, 8, 9}) EXPECT_EQ(row[static_cast<std::size_t>(c)], 0.0);
        }
    }
}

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
                   request.maps = {
                       {"eps1", "straina"}, {"q", "Dev"}, {"sigma3", "Cell"}, {"u", "Back"}, {"epsv", "Vol"}};
                   return request;
               }());
    ASSERT_EQ(r.error, "");
    const auto& row = r.state->Data[2];
    EXPECT_NEAR(row[15], 120.0, 1e-9);
    EXPECT_NEAR(row[13], 220.0 / 100.0, 1e-12);
    EXPECT_NEAR(row[3], 0.0, 1e-12);
    EXPECT_NEAR(row[korvo::volumetric_column], -0.1, 1e-15);
    EXPECT_NE(r.report.find("back pressure 50 kPa"), std::string::npos) << r.report;
}

TEST(ImportTable, RefusalsNameLineAndColumn) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string table;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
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
        {"two columns read as one quantity",
         "eps1 ea q p\n0 0 0 100\n",
         {"line 1", "\"eps1\"", "\"ea\"", "--map"}},
        {"a zero confining stress", "eps1 sigma1 sigma3\n0 0 0\n", {"line 2", "stress ratio"}},
        {"headings only", "eps1 q p\n[%] [kPa] [kPa]\n", {"no row"}},
    };
    for (const Case& c : cases) {
        const Imported r = import(dir, c.table);
        EXPECT_NE(r.error, "") << c.what;
        EXPECT_NE(r.error.find(dir / "lab.txt"), std::string::npos) << c.what << ": " << r.error;
        for (const std::string& part : c.expected)
            EXPECT_NE(r.error.find(part), std::string::npos) << c.what << ": " << r.error;
        EXPECT_FALSE(exists(dir / "out.exp.txt")) << c.what;
    }
}

TEST(ImportTable, OptionFaultsAndAnExistingOutput) {
    TempDir dir;
    korvo::ImportRequest request;
    request.maps = {{"strain", "eps1"}};
    EXPECT_NE(import(dir, "eps1 q p\n0 0 100\n", request).error.find("unknown quantity \"strain\""),
              std::string::npos);
    request.maps = {{"q", "Deviator"}};
    EXPECT_NE(import(dir, "eps1 q p\n0 0 100\n", request).error.find("no column is headed \"Deviator\""),
              std::string::npos);
    request.maps.clear();
    request.back_pressure = korvo::ImportRequest::BackPressure::first;
    EXPECT_NE(import(dir, "eps1 q p\n0 0 100\n", request).error.find("--back-pressure first"),
              std::string::npos);

    // A measured file already there is the user's: never replaced.
    write_file(dir / "lab.txt", "eps1 q p\n0 0 100\n");
    write_file(dir / "kept.exp.txt", "measured\n");
    korvo::ImportRequest keep;
    keep.table_path = dir / "lab.txt";
    keep.out_path = dir / "kept.exp.txt";
    keep.height_mm = 76.0;
    keep.radius_mm = 19.0;
    std::string report;
    EXPECT_NE(korvo::import_table(keep, report).find("exists already"), std::string::npos);
    EXPECT_EQ(read_file(dir / "kept.exp.txt"), "measured\n");
}

} // namespace
