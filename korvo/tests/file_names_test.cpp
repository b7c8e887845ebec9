/*
 * Checks how the names of all working files follow from the three files the user picks: measured
 * data, engine parameters and solver input. Each derive function fills its own part of one
 * FileNames by cutting the extension and adding new endings, without touching the disk.
 * ShrinkName, which shortens names for display, is tested at the end.
 */
#include "file_names.h"
#include "korvo.h"

#include <gtest/gtest.h>

namespace {

using korvo::FileNames;

TEST(FileNames, ExperimentalFileSetsWorkingDirectoryAndBestFitTable) {
    FileNames n;
    korvo::derive_experimental_names(n, "/work/test.exp.txt");
    EXPECT_EQ(n.FullProbName, "/work/test.exp.txt");
    EXPECT_EQ(n.CurrentDir, "/work/");
    EXPECT_EQ(n.ProbName, "test.exp");
    // The ending is added to the full name, so ".exp.txt" stays in it.
    EXPECT_EQ(n.BestFitName, "/work/test.exp.txt.best.txt");
}

TEST(FileNames, EngineFilesShareTheParameterFileBase) {
    FileNames n;
    korvo::derive_engine_names(n, "/work/GA/soil.GA");
    EXPECT_EQ(n.GAname, "soil");
    EXPECT_EQ(n.GACTRname, "/work/GA/soil.ERR");
    EXPECT_EQ(n.GAOutName, "/work/GA/soil.PHT");
    EXPECT_EQ(n.GADatName, "/work/GA/soil.DAT");
    EXPECT_EQ(n.GAnameDORN, "/work/GA/soil.DORN");
    // The engine writes this spelling; a case-sensitive system has no other.
    EXPECT_EQ(n.BestName, "/work/GA/soil.best.txt");
}

TEST(FileNames, SolverOutputsAndMonitorFile) {
    FileNames n;
    korvo::derive_experimental_names(n, "/work/t.exp.txt");
    // The outputs go beside the .INP file, not into the measured file's directory /work/. The
    // monitor name is derived last because its call passes only the number 12; directory and base
    // come from the names already set.
    korvo::derive_solver_names(n, "/work/FEM/tx.INP");
    korvo::derive_monitor_name(n, 12);
    EXPECT_EQ(n.FEMname, "tx");
    EXPECT_EQ(n.FEMOutName, "/work/FEM/tx.triax.txt");
    EXPECT_EQ(n.FEMEndName, "/work/FEM/tx.matlab.txt");
    EXPECT_EQ(n.FEMCTRname, "/work/FEM/tx.CTR");
    EXPECT_EQ(n.FEMLoadDisp, "/work/FEM/tx.LOAD.DISP.TXT");
    EXPECT_EQ(n.FEMMonName, "/work/FEM/tx.12.TXT");
}

TEST(FileNames, ExtensionIsDroppedByCountEvenWhenItDiffers) {
    FileNames n;
    // Three characters are cut, the length of ".GA", so "params.txt" leaves "params." with its
    // dot. A name shorter than that, such as "ab", leaves an empty base.
    korvo::derive_engine_names(n, "/w/GA/params.txt");
    EXPECT_EQ(n.GAname, "params.");
    korvo::derive_engine_names(n, "ab");
    EXPECT_EQ(n.GAname, "");
    EXPECT_EQ(n.GACTRname, ".ERR");
}

// A name longer than the given length becomes "..." and its last length + 1 characters. At 21
// characters and length 20 that is the whole name with dots in front, so the result is longer than
// the input.
TEST(ShrinkName, KeepsShortNamesAndShowsTheTailOfLongOnes) {
    struct Case {
        std::string name;
        int length;
        std::string expected;
    };
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    const Case cases[] = {
        {thirty, 20, "...jklmnopqrstuvwxyz0123"}, // "..." and the last 21 characters
        {thirty.substr(0, 20), 20, thirty.substr(0, 20)},
        {thirty.substr(0, 21), 20, "..." + thirty.substr(0, 21)},
        {"", 20, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(korvo::ShrinkName(c.name, c.length), c.expected) << c.name;
    }
    EXPECT_EQ(korvo::ShrinkName(thirty, 20).size(), 24u);
}

} // namespace
