// The choices a folder remembers for its test (NAME.identify.txt): what
// --new-test writes for a drained and an undrained test, read back as the
// printed command scores them, and the refusals of a file the reader cannot
// take, each naming the file and the line.
#include "identification_choices.h"
#include "korvo_error.h"
#include "new_test.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using korvo::IdentificationChoices;
using korvo_test::TempDir;
using korvo_test::write_file;

TEST(IdentificationChoices, NewTestRemembersWhatItsPrintedCommandScores) {
    struct Case {
        const char* what;
        bool undrained;
        bool expect_effective, expect_volumetric;
        const char* flags;
    };
    // The measured rows of test_files.h record a pore pressure and no volume
    // change; a drained test of them is scored on the deviator alone.
    const Case cases[] = {{"drained", false, false, false, ""},
                          {"undrained", true, true, false, "--effective"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir / "m.exp.txt", korvo_test::measured_test());
        korvo::NewTestRequest request;
        request.dir = dir / "work";
        request.measured_path = dir / "m.exp.txt";
        request.undrained = c.undrained;
        std::string report;
        ASSERT_EQ(korvo::make_new_test(request, report), "");
        IdentificationChoices choices;
        ASSERT_TRUE(korvo::read_choices(dir / "work/m.identify.txt", choices));
        EXPECT_EQ(choices.effective, c.expect_effective);
        EXPECT_EQ(choices.volumetric, c.expect_volumetric);
        EXPECT_EQ(choices.starts, c.undrained ? korvo::new_undrained_test_starts : korvo::new_test_starts);
        // The printed command says the same.
        const std::size_t command = report.find("Identify with:");
        ASSERT_NE(command, std::string::npos);
        const std::string line =
            report.substr(command, report.find('\n', report.find('\n', command) + 1) - command);
        EXPECT_EQ(line.find("--effective") != std::string::npos, c.expect_effective) << line;
        EXPECT_NE(line.find("--starts " + std::to_string(choices.starts)), std::string::npos) << line;
    }
}

TEST(IdentificationChoices, ReadsCrlfAndCommentsAndRefusesWhatItCannotTakeNamingTheLine) {
    TempDir dir;
    const std::string path = dir / "t.identify.txt";
    IdentificationChoices choices;
    EXPECT_FALSE(korvo::read_choices(path, choices)); // no file: nothing remembered

    write_file(path, "# made by hand\r\n\r\neffective yes  # undrained\r\nstarts 3\r\n");
    ASSERT_TRUE(korvo::read_choices(path, choices));
    EXPECT_TRUE(choices.effective);
    EXPECT_FALSE(choices.volumetric);
    EXPECT_EQ(choices.starts, 3);

    const std::pair<const char*, const char*> bad[] = {
        {"effective maybe\n", "line 1: effective needs yes or no"},
        {"starts 0\n", "line 1: starts needs a whole number from 1 to 100"},
        {"\nstarts 6 7\n", "line 2: \"starts\" needs one value"},
        {"seed 4\n", "line 1: unknown key \"seed\""},
        {"effective yes\nvolumetric yes\n", "effective and volumetric exclude each other"},
    };
    for (const auto& [text, expected] : bad) {
        SCOPED_TRACE(text);
        write_file(path, text);
        try {
            korvo::read_choices(path, choices);
            ADD_FAILURE() << "accepted";
        } catch (const korvo::KorvoError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find(expected), std::string::npos) << what;
        }
    }

    korvo::write_choices(path, {false, true, 6});
    ASSERT_TRUE(korvo::read_choices(path, choices));
    EXPECT_FALSE(choices.effective);
    EXPECT_TRUE(choices.volumetric);
    EXPECT_EQ(choices.starts, 6);
    EXPECT_EQ(korvo::choices_path("/a/b/TMD12.exp.txt"), "/a/b/TMD12.identify.txt");
}

TEST(IdentificationChoices, WithoutTheFileAPoreFluidStiffnessToSearchMeansEffectiveStresses) {
    std::vector<std::pair<double, double>> ranges(18, {1.0, 2.0});
    ranges[3] = {0.0, 0.0}; // Kw held at 0: drained
    EXPECT_FALSE(korvo::default_choices(ranges).effective);
    ranges[3] = {20000.0, 200000.0};
    const IdentificationChoices undrained = korvo::default_choices(ranges);
    EXPECT_TRUE(undrained.effective);
    EXPECT_FALSE(undrained.volumetric);
    EXPECT_EQ(undrained.starts, 1);
    ranges[3] = {5000.0, 5000.0}; // a fixed, positive Kw: undrained too
    EXPECT_TRUE(korvo::default_choices(ranges).effective);
    EXPECT_FALSE(korvo::default_choices({{1.0, 2.0}}).effective); // too few variables to say
}

} // namespace
