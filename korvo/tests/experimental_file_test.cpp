/*
 * Checks how measured laboratory tests are read from and written to text files, and which captions
 * opening such a file sets. A file has two header lines, the first with height, radius and
 * optional words for void ratio and kind of test, then one row of 15 numbers per line. Most tests
 * write a text to a temporary directory, read it into a KorvoState and check the table, the
 * maxima, the header values or the KorvoError message. Within one test the reads share a path and
 * a state, so a second read also shows whether values of the first linger. The caption tests go
 * through the host's open button instead.
 */
#include "experimental_file.h"
#include "korvo_error.h"
#include "test_files.h"
#include "test_host.h"
#include "test_kind.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using korvo_test::TempDir;
using korvo_test::write_file;

// Builds 15 numbers that each tell their own place: base * 100 + column, so row(2) runs from 201
// to 215 and a value in the wrong cell shows. Column 5, the axial strain, grows with base (105,
// 205, 305), so rows must be written in rising base order to pass the reader's order check. The
// text ends in a space and has no line end; callers add their own or append more numbers.
std::string row(int base) {
    std::string text;
    for (int c = 1; c <= 15; ++c) text += std::to_string(base * 100 + c) + " ";
    return text;
}

class ExperimentalFile : public ::testing::Test {
  protected:
    // Returns the fixture's one state, not a copy. A reference kept from an earlier call sees the
    // new file's values after the next call, so check the first result before reading again.
    korvo::KorvoState& read(const std::string& text) {
        write_file(path, text);
        korvo::read_experimental_file(*state, path);
        return *state;
    }
    // Must stay declared before path, which is built from it: members are initialised in the order
    // of their declaration.
    TempDir dir;
    std::string path = dir / "t.exp.txt";
    std::unique_ptr<korvo::KorvoState> state = std::make_unique<korvo::KorvoState>();
};

TEST_F(ExperimentalFile, RowsCountAndColumnsLandInPlace) {
    auto& s = read("h=76.0 r=19.0\nheads\n" + row(1) + "\n" + row(2) + "\n");
    EXPECT_EQ(s.maxData, 2);
    EXPECT_DOUBLE_EQ(s.h, 76.0);
    EXPECT_DOUBLE_EQ(s.r, 19.0);
    // Rows and columns both count from 1, so index 0 is not where the first measurement lands.
    EXPECT_DOUBLE_EQ(s.Data[1][1], 101);
    EXPECT_DOUBLE_EQ(s.Data[2][15], 215);
}

TEST_F(ExperimentalFile, LineOneRecordsTheVoidRatioAtTheStartOfShearing) {
    // Written and read back, CRLF too; a file without it records none.
    const std::vector<korvo::MeasuredRow> rows = {{0.0, 0.0, 0.0, 300.0, 100.0},
                                                  {0.0, -0.5, 1.0, 380.0, 100.0}};
    korvo::write_experimental_file(path, 100.0, 50.0, rows, korvo::LabTest::compression, 0.816769337);
    korvo::read_experimental_file(*state, path);
    // Compared exactly, not within a tolerance: the writer must put down enough digits for the
    // same double to come back.
    EXPECT_EQ(state->MeasuredVoidRatio, 0.816769337);
    EXPECT_EQ(korvo::recorded_void_ratio(path), 0.816769337);
    EXPECT_EQ(state->maxData, 2);
    EXPECT_DOUBLE_EQ(state->h, 100.0);
    // Here the carriage return follows the number directly. Left on the word, it would be a tail
    // like the one in e0=0.8x, which the reader refuses.
    EXPECT_EQ(read("h=76.0 r=19.0 e0=0.75\r\nheads\r\n" + row(1) + "\r\n").MeasuredVoidRatio, 0.75);
    EXPECT_EQ(read("h=76.0 r=19.0 any words\nheads\n" + row(1) + "\n").MeasuredVoidRatio, 0.0);
    korvo::write_experimental_file(path, 100.0, 50.0, rows);
    EXPECT_EQ(korvo::recorded_void_ratio(path), 0.0);
}

TEST_F(ExperimentalFile, OneRowPerLineAndBlankLinesAreNoRows) {
    struct Case {
        const char* what;
        std::string text;
        int rows;
    };
    const Case cases[] = {
        {"last row ends the file", "h=76 r=19\nheads\n" + row(1) + "\n" + row(2) + "\n", 2},
        {"no line end after the last row", "h=76 r=19\nheads\n" + row(1) + "\n" + row(2), 2},
        {"trailing empty line", "h=76 r=19\nheads\n" + row(1) + "\n" + row(2) + "\n\n", 2},
        {"CRLF and trailing empty line", "h=76 r=19\r\nheads\r\n" + row(1) + "\r\n\r\n", 1},
        {"blank lines between rows", "h=76 r=19\nheads\n" + row(1) + "\n  \t\n\n" + row(2) + "\n   \n", 2},
        {"numbers after the fifteenth are not read", "h=76 r=19\nheads\n" + row(1) + "99 98\n" + row(2), 2},
    };
    for (const Case& c : cases) {
        auto& s = read(c.text);
        EXPECT_EQ(s.maxData, c.rows) << c.what;
        EXPECT_DOUBLE_EQ(s.Data[1][1], 101) << c.what;
        EXPECT_DOUBLE_EQ(s.Data[1][15], 115) << c.what;
        if (c.rows == 2) {
            EXPECT_DOUBLE_EQ(s.Data[2][1], 201) << c.what;
        }
    }
}

TEST_F(ExperimentalFile, BadMeasuredFilesAreRefusedWithFileLineAndWhat) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // Numbers 301 to 314: column 5 is 305, above the 105 of row(1), so the strain order holds and
    // only the missing fifteenth number can be the reason for refusal.
    std::string fourteen;
    for (int c = 1; c <= 14; ++c) fourteen += std::to_string(300 + c) + " ";
    const Case cases[] = {
        {"header lines only", "h=76 r=19\nheads\n",
         "line 3: no row of measurements after the two header lines"},
        {"header and blank lines only", "h=76 r=19\nheads\n\n  \n", "no row of measurements"},
        {"a row of 14 numbers", "h=76 r=19\nheads\n" + row(1) + "\n" + fourteen + "\n" + row(2) + "\n",
         "line 4: a row needs 15 numbers, found 14"},
        {"a row of 14 numbers at the end", "h=76 r=19\nheads\n" + row(1) + "\n" + fourteen,
         "line 4: a row needs 15 numbers, found 14"},
        {"a row of one number", "h=76 r=19\nheads\n7\n" + row(1) + "\n",
         "line 3: a row needs 15 numbers, found 1"},
        {"a word in a row", "h=76 r=19\nheads\n" + row(1) + "\n1 2 x 4\n",
         "line 4: expected a number for column 3"},
        {"a height that is not a number", "h=abc r=19\nheads\n", "line 1"},
        {"a zero height", "h=0.0 r=19\nheads\n" + row(1) + "\n", "height must be positive"},
        {"an infinite height", "h=inf r=19\nheads\n" + row(1) + "\n",
         "finite number for the specimen height"},
        {"a NaN measurement", "h=76 r=19\nheads\n" + row(1) + "\n1 2 nan 4\n",
         "line 4: expected a finite number for column 3"},
        {"an empty file", "", "line 1"},
        {"a void ratio that is a word", "h=76 r=19 e0=loose\nheads\n" + row(1) + "\n",
         "line 1: \"e0=loose\": the void ratio e0 must be a number above 0"},
        {"a void ratio of 0", "h=76 r=19 e0=0\nheads\n" + row(1) + "\n", "line 1: \"e0=0\""},
        {"a void ratio with a tail", "h=76 r=19 e0=0.8x\nheads\n" + row(1) + "\n", "line 1: \"e0=0.8x\""},
        {"two rows swapped", "h=76 r=19\nheads\n" + row(1) + "\n" + row(3) + "\n" + row(2) + "\n",
         "line 5: column 5: the axial strain decreases (305 % on line 4, 205 % here)"},
    };
    for (const Case& c : cases) {
        write_file(path, c.text);
        try {
            korvo::read_experimental_file(*state, path);
            ADD_FAILURE() << "accepted: " << c.what;
        } catch (const korvo::KorvoError& e) {
            // The message must name the file as well as the reason, and the expected text is only
            // a part of it, so wording around it may change.
            EXPECT_NE(std::string(e.what()).find(path + ": "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
    EXPECT_THROW(korvo::read_experimental_file(*state, dir / "missing.exp.txt"), korvo::KorvoError);
}

// A logger's backward step of a few thousandths of a percent is a real
// record's (some drained tests carry them); a larger one is refused above.
TEST_F(ExperimentalFile, LoggersJitterOfAxialStrainIsAccepted) {
    // Only column 5 varies; the other columns are 1, so a refusal can come from the strain alone.
    auto strain_row = [](double e1) {
        std::string text;
        for (int c = 1; c <= 15; ++c) text += (c == 5 ? std::to_string(e1) : std::string("1")) + " ";
        return text + "\n";
    };
    // The step from 1.0 back to 0.996 is 0.004 and passes; the one to 0.98 below is 0.02 and does
    // not. The reader's tolerance at this strain lies between the two.
    const korvo::KorvoState& s =
        read("h=76 r=19\nheads\n" + strain_row(0.5) + strain_row(1.0) + strain_row(0.996) + strain_row(1.5));
    EXPECT_EQ(s.maxData, 4);
    write_file(path, "h=76 r=19\nheads\n" + strain_row(0.5) + strain_row(1.0) + strain_row(0.98));
    EXPECT_THROW(korvo::read_experimental_file(*state, path), korvo::KorvoError) << "0.02 % back at 1 %";
}

TEST_F(ExperimentalFile, MaximaComeFromTheirColumnsAndStartAtZero) {
    // Row 1: strain 2, deviator 30, mean 50, half deviator 15, ratios 3 and
    // 4, pore pressure 7; row 2 negative everywhere (written first: the rows
    // follow the axial strain).
    std::string r1 = "0 0 7 0 2 0 0 0 0 50 15 0 3 4 30";
    std::string r2 = "-1 -1 -7 -1 -2 -1 -1 -1 -1 -50 -15 -1 -3 -9 -30";
    auto& s = read("h=76 r=19\nheads\n" + r2 + "\n" + r1 + "\n");
    // The maxima have their own numbering: 1 is taken from column 5, 2 from column 10, 5 from
    // column 15, 6 from column 11, 7 from columns 13 and 14, and 8 from column 3.
    EXPECT_DOUBLE_EQ(s.max[1], 2);
    EXPECT_DOUBLE_EQ(s.max[2], 50);
    EXPECT_DOUBLE_EQ(s.max[3], 0);
    EXPECT_DOUBLE_EQ(s.max[4], 0);
    EXPECT_DOUBLE_EQ(s.max[5], 30);
    EXPECT_DOUBLE_EQ(s.max[6], 15);
    EXPECT_DOUBLE_EQ(s.max[7], 4); // larger of the two stress ratios
    EXPECT_DOUBLE_EQ(s.max[8], 7);
    // Reads into the same state, so s now shows this file too. The maxima of the first file, such
    // as 30 for the deviator, must be cleared for the zeros to hold.
    auto& negative = read("h=76 r=19\nheads\n" + r2 + "\n");
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(negative.max[static_cast<std::size_t>(i)], 0.0) << i;
}

// The kind of test on line 1: absent (every file written before the kinds)
// is compression; an extension test's axes span the magnitudes of its
// negative strains, deviators and pore pressures; an unknown word is refused.
TEST_F(ExperimentalFile, TheFirstLineNamesTheKindOfTest) {
    std::string r2 = "-1 -1 -7 -1 -2 -1 -1 -1 -1 50 -15 -1 0.5 0.4 -30";
    EXPECT_EQ(read("h=76 r=19\nheads\n" + r2 + "\n").lab_test, korvo::LabTest::compression);
    // The carriage return touches the kind word here, so it must be cut off before the word is
    // compared.
    auto& extension = read("h=76 r=19 kind=extension\r\nheads\n" + r2 + "\n");
    EXPECT_EQ(extension.lab_test, korvo::LabTest::extension);
    // The same row has its -2, -30, -15 and -7 turned into 2, 30, 15 and 7; read as compression,
    // negative values leave these maxima at 0.
    EXPECT_DOUBLE_EQ(extension.max[1], 2);
    EXPECT_DOUBLE_EQ(extension.max[5], 30);
    EXPECT_DOUBLE_EQ(extension.max[6], 15);
    EXPECT_DOUBLE_EQ(extension.max[8], 7);
    EXPECT_EQ(read("h=76 r=19 kind=oedometer\nheads\n" + row(1) + "\n").lab_test, korvo::LabTest::oedometer);
    write_file(path, "h=76 r=19 kind=simple-shear\nheads\n" + row(1) + "\n");
    try {
        korvo::read_experimental_file(*state, path);
        ADD_FAILURE() << "an unknown kind was read";
    } catch (const korvo::KorvoError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_NE(text.find("simple-shear"), std::string::npos) << text;
    }
}

// The rows follow the loading of their kind: an extension test's strain
// falls, so one that rises beyond a logger's jitter is out of order; an
// oedometer test's strain turns with its stress and is read as it comes.
TEST_F(ExperimentalFile, TheRowsOrderFollowsTheKind) {
    auto strain_row = [](double e1) {
        return "0 0 0 0 " + std::to_string(e1) + " 0 0 0 0 100 -10 100 0.8 0.8 -20\n";
    };
    // Falls throughout, by 1 and then by 0.005. As a compression file the first step would already
    // be out of order.
    EXPECT_EQ(
        read("h=76 r=19 kind=extension\nheads\n" + strain_row(0.0) + strain_row(-1.0) + strain_row(-1.005))
            .maxData,
        3);
    // The strain drops by 0.6 from 1.7 to 1.1, far beyond the jitter allowed in a compression
    // test.
    EXPECT_EQ(read("h=76 r=19 kind=oedometer\nheads\n" + strain_row(0.0) + strain_row(1.7) + strain_row(1.1))
                  .maxData,
              3);
    write_file(path,
               "h=76 r=19 kind=extension\nheads\n" + strain_row(0.0) + strain_row(-1.0) + strain_row(-0.5));
    try {
        korvo::read_experimental_file(*state, path);
        ADD_FAILURE() << "an extension test's rising strain was read";
    } catch (const korvo::KorvoError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("line 5"), std::string::npos) << text;
        EXPECT_NE(text.find("rises"), std::string::npos) << text;
    }
}

// Every kind written and read back: the kind survives, a compression file
// carries no kind word, and an oedometer row keeps its void ratio.
TEST_F(ExperimentalFile, EachKindIsWrittenAndReadBack) {
    korvo::MeasuredRow row;
    row.e1 = 1.25;
    row.ev = 1.25;
    row.s1 = 300.0;
    row.void_ratio = 0.81;
    // The oedometer comes last on purpose for the check after the loop: the state then holds that
    // kind when a triaxial file is read into it.
    for (korvo::LabTest kind :
         {korvo::LabTest::compression, korvo::LabTest::extension, korvo::LabTest::oedometer}) {
        korvo::MeasuredRow written = row;
        // Only the triaxial kinds get a lateral stress; the oedometer row keeps the default of
        // MeasuredRow.
        if (kind != korvo::LabTest::oedometer) written.s3 = 100.0;
        // Clears the file of the previous round, so that what is read back can only come from this
        // write.
        std::remove(path.c_str());
        korvo::write_experimental_file(path, 76.0, 19.0, {written}, kind);
        korvo::read_experimental_file(*state, path);
        const korvo::KorvoState& s = *state;
        EXPECT_EQ(s.lab_test, kind);
        // An oedometer file is scored as its own kind; the same state back on a triaxial file, as a triaxial
        // test.
        EXPECT_EQ(s.TestKind,
                  kind == korvo::LabTest::oedometer ? korvo::oedometer_test_kind : korvo::triaxial_test_kind);
        // The row carries 0.81 in each round, but column 6 takes it only for an oedometer test and
        // is 0 for the other two.
        EXPECT_EQ(s.Data[1][6], kind == korvo::LabTest::oedometer ? 0.81 : 0.0);
        // Column 15 is the deviator, for the triaxial kinds 300 - 100 = 200.
        EXPECT_EQ(s.Data[1][15], written.s1 - written.s3);
    }
    std::remove(path.c_str());
    row.s3 = 100.0;
    korvo::write_experimental_file(path, 76.0, 19.0, {row});
    // Ten characters cover the whole first line with its line end, so a kind or e0 word after the
    // radius would fail here.
    EXPECT_EQ(korvo_test::read_file(path).substr(0, 10), "h=76 r=19\n");
    korvo::read_experimental_file(*state, path); // after the oedometer file: scored as a triaxial test again
    EXPECT_EQ(state->TestKind, korvo::triaxial_test_kind);
}

TEST_F(ExperimentalFile, LabelsAreConsumedByCountAndExponentsMayHaveThreeDigits) {
    // The labels differ from h= and r= in letter and sign but have the same length of two
    // characters, and 7.6E+001 still reads as 76.
    auto& s = read("H:7.6E+001 R:1.9E+001 trailing words\nheads\n" + row(1) + "\n");
    EXPECT_DOUBLE_EQ(s.h, 76.0);
    EXPECT_DOUBLE_EQ(s.r, 19.0);
}

TEST_F(ExperimentalFile, MoreRowsThanTheTableHoldsAreRefused) {
    std::string text = "h=76 r=19\nheads\n";
    // Repeats one row: an equal strain is no step back, so the order check stays quiet and the row
    // count alone causes the refusal.
    for (int i = 0; i < korvo::max_data_rows + 1; ++i) text += row(1) + "\n";
    write_file(path, text);
    EXPECT_THROW(korvo::read_experimental_file(*state, path), korvo::KorvoError);
}

TEST(ExperimentalCaptions, OpenShowsCountSampleSizeAndNames) {
    TempDir dir;
    korvo_test::TestHost host;
    const std::string path = dir / "test.exp.txt";
    write_file(path, "h=76.0 r=19.0\nheads\n" + row(1) + "\n" + row(2) + "\n");
    // Stops the test if opening fails, since the captions below are set by a successful open.
    ASSERT_TRUE(host.korvo.ButtonOpenTClick(path));
    const auto& ui = host.korvo.state().ui;
    EXPECT_EQ(ui.LabelT1, "Number of items: 2");
    // The radius comes first and both sizes get two decimals, whatever the file wrote.
    EXPECT_EQ(ui.LabelT2, "Sample r/h: 19.00/76.00");
    // Only the last extension is dropped: test.exp.txt becomes test.exp.
    EXPECT_EQ(ui.GroupBox1, " Triaxial: test.exp ");
    EXPECT_EQ(ui.LabelDir, dir.path());
    EXPECT_EQ(ui.LabelTriaxFile, korvo::ShrinkName(path, 20));
    EXPECT_FALSE(ui.ButtonOpenTEnabled);
}

TEST(ExperimentalCaptions, UnreadableFileIsReportedAndTheButtonStaysEnabled) {
    TempDir dir;
    korvo_test::TestHost host;
    // A failed open returns false and reports through one message that holds the path; no
    // exception reaches the caller.
    EXPECT_FALSE(host.korvo.ButtonOpenTClick(dir / "none.exp.txt"));
    ASSERT_EQ(host.events.messages.size(), 1u);
    EXPECT_TRUE(host.events.said(dir / "none.exp.txt"));
    EXPECT_TRUE(host.korvo.state().ui.ButtonOpenTEnabled);
}

} // namespace
