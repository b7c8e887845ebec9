// Several tests of one material in one identification: the objective of a
// series, and the batch mode run with repeated --exp/--fem pairs (real engine,
// stand-in solver).
#include "loop_fixture.h"
#include "objective.h"
#include "program_run.h"
#include "series_batch.h"
#include "test_host.h"
#include "volumetric_strain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using korvo_test::exists;
using korvo_test::korvo_run;
using korvo_test::ProgramRun;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

// A state with `rows` measured rows and `rows` simulated ones that differ by
// the given deviator and ratio offsets (growing along the curve).
std::unique_ptr<korvo::KorvoState> state_with_offsets(int rows, double deviator, double ratio,
                                                      bool effective) {
    auto s = std::make_unique<korvo::KorvoState>();
    s->maxData = rows;
    s->maxResults = rows;
    s->ITRmax = 100;
    s->ITR = 3;
    s->EffectiveAnalysis = effective;
    for (int i = 1; i <= rows; ++i) {
        auto& d = s->Data[static_cast<std::size_t>(i)];
        auto& r = s->Results[static_cast<std::size_t>(i)];
        d[5] = 0.5 * i;
        d[15] = 100.0 * i / (1.0 + i) + 0.37 * i;
        d[13] = 1.0 + d[15] / 100.0;
        d[3] = 0.1 * d[15];
        d[14] = 1.1 + d[15] / 90.0;
        r[7] = d[5];
        r[8] = d[15] + deviator * std::sqrt(static_cast<double>(i));
        r[9] = d[13] + ratio * i;
        r[6] = d[3] - 0.3 * deviator;
        r[10] = d[14] + ratio / i;
    }
    return s;
}

TEST(SeriesObjective, OneTestKeepsTheSingleTestObjectiveToTheLastBit) {
    enum class Analysis { total, effective, volumetric };
    for (Analysis analysis : {Analysis::total, Analysis::effective, Analysis::volumetric}) {
        for (double offset : {0.0, 0.3, 3.0, 41.7}) {
            const auto s = state_with_offsets(37, offset, offset / 70.0, analysis == Analysis::effective);
            if (analysis == Analysis::volumetric) {
                // Drained contraction then dilation, the simulation off by
                // a share of the offset.
                s->VolumetricAnalysis = true;
                for (int i = 1; i <= 37; ++i) {
                    const double measured = 0.2 * i - 0.012 * i * i;
                    s->Data[static_cast<std::size_t>(i)][korvo::volumetric_column] = measured;
                    s->SimulatedVolumetric[static_cast<std::size_t>(i)] = measured + 0.01 * offset;
                }
            }
            const korvo::ObjectiveResult single = korvo::compute_objective(*s);
            const korvo::TestResiduals test = korvo::test_residuals(*s);
            const double series = korvo::series_objective({test}, {korvo::peak_deviator(*s)});
            const int quantities = analysis == Analysis::total ? 2 : 3;
            EXPECT_EQ(series, single.objective) << "offset " << offset << " analysis " << quantities;
            EXPECT_EQ(test.residuals.size(), static_cast<std::size_t>(37 * quantities));
        }
    }
}

TEST(SeriesObjective, TheWorkedCasesOfOneTest) {
    // Two rows, deviator differences 3 and 4, ratio differences 0: sqrt(25) / (2 x 2) = 1.25 -> 0.8;
    // effective analysis: sqrt(25) / (3 x 2) -> 1.2.
    for (bool effective : {false, true}) {
        auto s = state_with_offsets(2, 0.0, 0.0, effective);
        s->Results[1][8] = s->Data[1][15] + 3.0;
        s->Results[2][8] = s->Data[2][15] + 4.0;
        const korvo::TestResiduals test = korvo::test_residuals(*s);
        EXPECT_DOUBLE_EQ(test.raw, effective ? 5.0 / 6.0 : 1.25);
        EXPECT_DOUBLE_EQ(korvo::series_objective({test}, {100.0}), effective ? 1.2 : 0.8);
    }
}

TEST(SeriesObjective, TestsAreWeightedByTheirPeakDeviator) {
    korvo::TestResiduals low, high, failed;
    low.failed = high.failed = false;
    low.raw = 1.0;  // peak 100
    high.raw = 4.0; // peak 400: the same relative fit
    // mean raw/q = 0.01, q_mean = 250: 1 / 2.5.
    EXPECT_DOUBLE_EQ(korvo::series_objective({low, high}, {100.0, 400.0}), 0.4);
    // Unweighted the high test would dominate; here both count alike:
    // doubling either error alone costs the same.
    korvo::TestResiduals low2 = low, high2 = high;
    low2.raw = 2.0;
    high2.raw = 8.0;
    EXPECT_DOUBLE_EQ(korvo::series_objective({low2, high}, {100.0, 400.0}),
                     korvo::series_objective({low, high2}, {100.0, 400.0}));
    // A failed run of any test fails the candidate.
    EXPECT_EQ(korvo::series_objective({low, failed}, {100.0, 400.0}), 0.0);
    // Perfect fits.
    low.raw = high.raw = 0.0;
    EXPECT_EQ(korvo::series_objective({low, high}, {100.0, 400.0}), 1.0);
    // Residual weights: q_mean / (q_t k n_t).
    low.quantities = high.quantities = 2;
    low.simulated_rows = 10;
    high.simulated_rows = 20;
    const auto w = korvo::residual_weights({low, high}, {100.0, 400.0});
    EXPECT_DOUBLE_EQ(w[0], 250.0 / (100.0 * 2 * 10));
    EXPECT_DOUBLE_EQ(w[1], 250.0 / (400.0 * 2 * 20));
}

// A working folder with two tests, t (FEM/tx.INP) and u (FEM/ux.INP), of the
// stand-in's curve; the second test's solver input may take a lower iteration
// limit (the stand-in reports 3 iterations).
struct SeriesFolder : korvo_test::LoopFolder {
    explicit SeriesFolder(int generations, int second_limit = 300) : LoopFolder(generations) {
        write_file(dir / "u.exp.txt", korvo_test::measured_test());
        std::string input = korvo_test::solver_input();
        const std::string limit = " 300 1.0\n";
        input.replace(input.find(limit), limit.size(), " " + std::to_string(second_limit) + " 1.0\n");
        write_file(dir / "FEM/ux.INP", input);
    }
    std::string arguments() const {
        return "--batch --exp " + exp() + " --fem " + fem() + " --exp " + (dir / "u.exp.txt") + " --fem " +
               (dir / "FEM/ux.INP") + " --ga " + ga();
    }
};

TEST(SeriesBatch, EveryCandidateRunsForEveryTestReproduciblyForAnyNumberOfJobs) {
    TempDir scratch;
    SeriesFolder one(2), two(2);
    const ProgramRun a = korvo_run(one.arguments() + " --seed 5 --jobs 1", scratch);
    ASSERT_EQ(a.code, 0) << a.err << a.out;
    const ProgramRun b = korvo_run(two.arguments() + " --seed 5 --jobs 3", scratch);
    ASSERT_EQ(b.code, 0) << b.err << b.out;
    for (const char* file : {"GA/p.DAT", "GA/p.best.txt", "GA/p.statistics.txt", "GA/p.PHT"})
        EXPECT_EQ(read_file(one.dir / file), read_file(two.dir / file)) << file;
    EXPECT_NE(a.out.find("x 2 tests"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find(" tests tx "), std::string::npos) << a.out;
    EXPECT_NE(a.out.find(" ux "), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("Done!"), std::string::npos);
    // The templates are not written over by the runs.
    EXPECT_EQ(read_file(one.fem()), korvo_test::solver_input());
    EXPECT_FALSE(exists(one.dir / "FEM/.jobs"));
    // Identical tests: the series objective is each test's own objective.
    const std::string dat = read_file(one.dir / "GA/p.DAT");
    EXPECT_FALSE(dat.empty());
    // The analysis of the two varied parameters, beside the first test.
    const std::string table = read_file(one.dir / "t.exp.txt.identifiability.txt");
    EXPECT_EQ(table.substr(0, table.find('\n')), "name value std_error_percent_of_range verdict");
    EXPECT_NE(table.find("\nE "), std::string::npos) << table;
    EXPECT_NE(table.find("\nnu "), std::string::npos) << table;
    EXPECT_EQ(table.find("\nrho "), std::string::npos) << table; // fixed variables are left out
    EXPECT_NE(a.out.find("x 2 tests, "), std::string::npos) << a.out;

    // --best writes every test's best-fit table.
    const ProgramRun best = korvo_run(one.arguments() + " --best --no-identifiability", scratch);
    ASSERT_EQ(best.code, 0) << best.err;
    EXPECT_TRUE(exists(one.dir / "t.exp.txt.best.txt"));
    EXPECT_TRUE(exists(one.dir / "u.exp.txt.best.txt"));
    EXPECT_NE(best.out.find("Test ux: objective"), std::string::npos) << best.out;

    // --continue after the last generation: as for one test, nothing is left
    // to evaluate, and the user is told how to go on.
    const ProgramRun resumed = korvo_run(one.arguments() + " --continue --no-identifiability", scratch);
    ASSERT_EQ(resumed.code, 0) << resumed.err;
    EXPECT_NE(resumed.out.find("The identification has ended: the engine has scored all 2 generations"),
              std::string::npos)
        << resumed.out;
}

// The window drives the same loop as the batch mode: a series opened with the
// open buttons and one further test writes the engine files the batch writes
// for the same seed; The Best then runs the best candidate for every test.
TEST(SeriesLoop, WindowSeriesWritesWhatTheBatchWritesAndTheBestRunsEveryTest) {
    TempDir scratch;
    SeriesFolder window_folder(2), batch_folder(2);
    korvo::KorvoOptions options;
    options.engine_seed = 5;
    korvo_test::TestHost host(options);
    korvo::Korvo& korvo = host.korvo;
    ASSERT_TRUE(korvo.ButtonOpenTClick(window_folder.exp()));
    ASSERT_TRUE(korvo.ButtonOpenFClick(window_folder.fem()));
    ASSERT_TRUE(korvo.ButtonOpenGClick(window_folder.ga()));
    // A test of the same name, or one outside the working folder, is refused.
    EXPECT_FALSE(korvo.AddTest(window_folder.dir / "u.exp.txt", window_folder.fem()));
    EXPECT_TRUE(host.events.said("each test needs a name of its own"));
    EXPECT_FALSE(korvo.AddTest(batch_folder.dir / "u.exp.txt", batch_folder.dir / "FEM/ux.INP"));
    EXPECT_TRUE(host.events.said("share one working folder"));
    ASSERT_TRUE(korvo.AddTest(window_folder.dir / "u.exp.txt", window_folder.dir / "FEM/ux.INP"));
    ASSERT_EQ(korvo.test_count(), 2u);
    host.events.messages.clear();

    auto run_until_idle = [&] {
        korvo::SteadyClock clock;
        const double start = clock.now_seconds();
        while (korvo.state().timer.running && clock.now_seconds() - start < 120.0) {
            const std::vector<int> children = korvo.running_children();
            if (!children.empty()) host.launcher.wait_any(children, 100);
            korvo.OnTimer();
        }
        return !korvo.state().timer.running;
    };
    korvo.ButtonStartClick();
    ASSERT_TRUE(run_until_idle());
    ASSERT_EQ(host.events.done, 1);
    ASSERT_FALSE(host.events.scored.empty());
    for (const korvo::Evaluation& e : host.events.scored) {
        ASSERT_EQ(e.tests.size(), 2u);
        // Two identical tests: the series objective is each one's own.
        if (!e.tests[0].failed) {
            EXPECT_NEAR(e.objective, e.tests[0].objective, 1e-9 * e.objective);
        }
    }
    // Each test's state holds the simulated curve of the last candidate.
    EXPECT_GT(korvo.test_state(1).maxResults, 0);

    const ProgramRun batch = korvo_run(batch_folder.arguments() + " --seed 5 --jobs 2 --no-polish "
                                                                  "--no-identifiability",
                                       scratch);
    ASSERT_EQ(batch.code, 0) << batch.err;
    for (const char* file : {"GA/p.DAT", "GA/p.best.txt", "GA/p.statistics.txt", "GA/p.PHT", "GA/p.DORN"})
        EXPECT_EQ(read_file(window_folder.dir / file), read_file(batch_folder.dir / file)) << file;

    korvo.ButtonBestClick();
    ASSERT_TRUE(run_until_idle());
    ASSERT_TRUE(host.events.scored.back().best_run);
    EXPECT_EQ(host.events.scored.back().tests.size(), 2u);
    for (const char* file : {"t.exp.txt.best.txt", "u.exp.txt.best.txt", "FEM/tx.triax.txt",
                             "FEM/ux.triax.txt", "FEM/ux.INP.orig"})
        EXPECT_TRUE(exists(window_folder.dir / file)) << file;
    EXPECT_FALSE(exists(window_folder.dir / "FEM/.jobs"));
    EXPECT_FALSE(korvo.busy());
}

TEST(SeriesBatch, OneTestFailingScoresEveryCandidateZero) {
    TempDir scratch;
    SeriesFolder folder(1, 2); // the second test's iteration limit 2 < 3 reported
    const ProgramRun run = korvo_run(folder.arguments() + " --seed 3", scratch);
    EXPECT_EQ(run.code, 4) << run.out << run.err;
    std::istringstream lines(read_file(folder.dir / "GA/p.DAT"));
    int count = 0;
    for (double objective; lines >> objective; ++count) EXPECT_EQ(objective, 0.0);
    EXPECT_GT(count, 0);
}

TEST(SeriesBatch, MismatchedPairsAndSharedNamesAreRefused) {
    TempDir scratch;
    SeriesFolder folder(1);
    const ProgramRun unpaired =
        korvo_run("--batch --exp " + folder.exp() + " --exp " + (folder.dir / "u.exp.txt") + " --fem " +
                      folder.fem() + " --ga " + folder.ga(),
                  scratch);
    EXPECT_EQ(unpaired.code, 2);
    EXPECT_NE(unpaired.err.find("every --exp needs its --fem"), std::string::npos) << unpaired.err;
    const ProgramRun twice =
        korvo_run("--batch --exp " + folder.exp() + " --fem " + folder.fem() + " --exp " +
                      (folder.dir / "u.exp.txt") + " --fem " + folder.fem() + " --ga " + folder.ga(),
                  scratch);
    EXPECT_EQ(twice.code, 1);
    EXPECT_NE(twice.err.find("each test needs a name of its own"), std::string::npos) << twice.err;
    const ProgramRun profile = korvo_run(folder.arguments() + " --profile phi", scratch);
    EXPECT_EQ(profile.code, 2);
}

// A drained test (no pore pressure) and an undrained one in one series: one
// Kw cannot simulate both, so the series is refused before anything runs,
// naming both files, unless the effective stresses are scored.
TEST(SeriesBatch, DrainedAndUndrainedTestsAreRefusedWithoutEffectiveStresses) {
    TempDir scratch;
    SeriesFolder folder(1);
    // u's measured file without its pore pressure (column 3).
    std::string drained;
    std::istringstream lines(korvo_test::measured_test());
    int number = 0;
    for (std::string line; std::getline(lines, line); ++number) {
        if (number >= 2) {
            std::istringstream cells(line);
            std::string rewritten;
            int c = 1;
            for (std::string cell; cells >> cell; ++c) rewritten += (c == 3 ? std::string("0") : cell) + " ";
            line = rewritten;
        }
        drained += line + "\n";
    }
    write_file(folder.dir / "u.exp.txt", drained);
    for (const char* starts : {"", " --starts 2"}) {
        SCOPED_TRACE(starts);
        const ProgramRun run = korvo_run(folder.arguments() + " --no-identifiability" + starts, scratch);
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_NE(run.err.find(folder.exp() + " is undrained (its pore pressure reaches 8.3 kPa) and " +
                               (folder.dir / "u.exp.txt") + " drained"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("--effective"), std::string::npos) << run.err;
        EXPECT_FALSE(korvo_test::exists(folder.dir / "GA/p.ERR"));
        EXPECT_FALSE(korvo_test::exists(folder.dir / "starts"));
    }
    const ProgramRun effective = korvo_run(folder.arguments() + " --no-identifiability --effective", scratch);
    EXPECT_EQ(effective.code, 0) << effective.err;
}

// Every test of a series gets the checks a single test gets, and each
// solver input must be that of its own measured test: the measured tests are
// at s3 = 100 kPa, the second input's ConsStress is varied.
TEST(SeriesBatch, EveryTestIsCheckedAndEachInputBelongsToItsTest) {
    struct Case {
        const char* what;
        const char* mesh; // the second test's mesh file, nullptr: none
        const char* stress;
        int code;
        std::string expected_err;
        const char* fluid = "0.000"; // the second test's Kw
    } cases[] = {
        {"the same test", nullptr, "-100.0", 0, ""},
        {"within 5 %", nullptr, "-104.0", 0, ""},
        {"a 100 mm high mesh", "4\n0 0\n0.019 0\n0.019 0.100\n0 0.100\n", "-100.0", 1,
         "the mesh is 100 mm high, h = 76 mm;"},
        {"another confining stress", nullptr, "-50.0", 1,
         "FEM/ux.INP: its confining stress ConsStress -50 kPa is not that of "},
        {"6 % more", nullptr, "-106.0", 1,
         "whose first row has s3 = 100.0 kPa: they differ by more than 5 %"},
        {"an undrained input beside a drained one, in total stresses", nullptr, "-100.0", 1,
         "the series mixes drained (", "5000.000"},
    };
    TempDir scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeriesFolder folder(1);
        if (c.mesh != nullptr) write_file(folder.dir / "FEM/ux.MSH.INP", c.mesh);
        std::string input = read_file(folder.dir / "FEM/ux.INP");
        input.replace(input.rfind("-100.0 0.0 1"), 6, c.stress);
        const std::size_t kw = input.find("0.300       0.000") + 12; // nu, then Kw
        input.replace(kw, 5, c.fluid);
        write_file(folder.dir / "FEM/ux.INP", input);
        const ProgramRun run = korvo_run(folder.arguments() + " --no-identifiability", scratch);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.expected_err), std::string::npos) << run.err;
        if (std::string(c.fluid) != "0.000") {
            EXPECT_NE(run.err.find("FEM/ux.INP) tests: one objective serves both only in effective stresses; "
                                   "give --effective"),
                      std::string::npos)
                << run.err;
        }
        if (c.code != 0) {
            EXPECT_NE(run.err.find("u.exp.txt"), std::string::npos) << run.err; // the measured test is named
            EXPECT_FALSE(exists(folder.dir / "GA/p.ERR"));                      // refused before anything ran
        }
    }
}

// A series in a used folder is refused like a single test; an unreadable
// mesh of any test stops it at the first candidate, naming that test's input.
TEST(SeriesBatch, UsedFolderAndUnreadableMesh) {
    TempDir scratch;
    SeriesFolder folder(2);
    ASSERT_EQ(korvo_run(folder.arguments() + " --seed 2 --no-identifiability", scratch).code, 0);
    const std::string best = read_file(folder.dir / "GA/p.best.txt");
    const ProgramRun again = korvo_run(folder.arguments() + " --seed 4", scratch);
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("--continue"), std::string::npos) << again.err;
    EXPECT_EQ(read_file(folder.dir / "GA/p.best.txt"), best);

    const ProgramRun broken =
        korvo_run(folder.arguments() + " --fresh --jobs 2", scratch, "STAND_IN_NO_OUTPUT=1");
    EXPECT_EQ(broken.code, 1) << broken.err;
    EXPECT_NE(broken.err.find(folder.fem() + ": the solver cannot read an input that every candidate shares"),
              std::string::npos)
        << broken.err;
    EXPECT_EQ(broken.err.find("/.jobs/"), std::string::npos) << broken.err;
    EXPECT_EQ(broken.out.find("generation 2/"), std::string::npos) << broken.out;
    EXPECT_FALSE(exists(folder.dir / "FEM/.jobs"));
}

TEST(SeriesBatch, PictureOfEachTestIsNamedAfterIt) {
    EXPECT_EQ(korvo::picture_of_test("/w/fit.png", "s50"), "/w/fit.s50.png");
    EXPECT_EQ(korvo::picture_of_test("/w/fit", "s50"), "/w/fit.s50.png");
}

} // namespace

namespace {

TEST(SeriesBatch, ProfileRefitsTheOthersAndPeaksAtTheMeasuredCurve) {
    // The stand-in's curve q = A e1 / (B + e1) with A from E and B from nu;
    // the measurement is A = 100, B = 1. With nu re-fitted at each E, the
    // profile of E is best at E = 100, the middle of its range 50 .. 150.
    TempDir scratch;
    korvo_test::LoopFolder folder(1);
    write_file(folder.dir / "GA/p.best.txt",
               "generation objective values\n1 1.0 2.0 80.0 1.5 0.0 25.0 5.0 0.5 1.5 "
               "36.0 0.5 1.5 10.0 6.0 30.0 6.0 2.0 0.3 3.0\n");
    const ProgramRun run = korvo_run("--batch --exp " + folder.exp() + " --fem " + folder.fem() + " --ga " +
                                         folder.ga() + " --best --profile E --jobs 2",
                                     scratch);
    ASSERT_EQ(run.code, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("Profile of E: 5 values"), std::string::npos) << run.out;
    std::istringstream lines(read_file(folder.dir / "t.exp.txt.profile.E.txt"));
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "value objective");
    std::vector<std::pair<double, double>> points;
    for (double value, objective; lines >> value >> objective;) points.emplace_back(value, objective);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_DOUBLE_EQ(points.front().first, 50.0);
    EXPECT_DOUBLE_EQ(points[2].first, 100.0);
    EXPECT_DOUBLE_EQ(points.back().first, 150.0);
    for (std::size_t k : {0u, 1u, 3u, 4u}) EXPECT_GT(points[2].second, points[k].second) << points[k].first;
}

} // namespace
