// Undrained tests of one sand at two cell pressures through the user's path:
// --import, --new-test of each into one folder, the joint command it prints
// (real engine and solver, a small search). The tests are the solver's own
// simulation of a sand whose stiffness grows with p'^0.5, so the stiffness
// exponent m, which --new-test frees for tests at pressures that differ by
// half or more, must give a joint fit at least as good as the same search
// with m held at 0, which no single E can make.
#include "program_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

using korvo_test::korvo_run;
using korvo_test::ProgramRun;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

// A rough laboratory table at the cell pressure s3 with a back pressure of
// 300 kPa: enough for --new-test to make the folder whose solver input then
// simulates the specimen.
std::string rough_table(double s3) {
    const double p0 = s3 - 300.0;
    std::string t = "Axial strain;Deviator stress;Cell pressure;Pore pressure\n%;kPa;kPa;kPa\n";
    for (int k = 0; k <= 10; ++k) {
        const double e = 0.5 * k;
        char row[128];
        std::snprintf(row, sizeof row, "%.4f;%.4f;%.1f;%.4f\n", e, 1.5 * p0 * e / (0.5 + e), s3,
                      300.0 + 0.3 * p0 * e / (1.0 + e));
        t += row;
    }
    return t;
}

// The material line of the sand that the measured tests come from: E 40 MPa
// at p_ref 100 kPa growing with p'^0.5, friction hardening to a peak of 34
// deg and softening to 31, a little dilatancy (rho E nu Kw phi0 c0 kf1 kf2
// phip kc1 kc2 cp kf3 phir kc3 cr psif psir m p_ref).
constexpr double sand[20] = {2.0,  40.0, 0.3, 0.0, 20.0, 0.0, 1.0, 3.0, 34.0, 0.5,
                             1.5,  0.0,  8.0, 31.0, 6.0, 0.0, 0.2, 2.0, 0.5, 100.0};

// A laboratory table of the sand at the cell pressure s3 (back pressure 300
// kPa), simulated by the solver: a folder made by --new-test from a rough
// table, its material line replaced by the sand's (its pore-fluid stiffness
// kept), the solver run, and its triaxial table (top displacement; total
// radial and axial stress, tension positive, and excess pore pressure of the
// first point) written back as the laboratory would.
std::string simulated_table(const TempDir& dir, const std::string& name, double s3) {
    write_file(dir / (name + ".rough.csv"), rough_table(s3));
    ProgramRun run = korvo_run("--import " + (dir / (name + ".rough.csv")) + " " + (dir / (name + ".rough.exp.txt")) +
                                   " --height 76 --radius 19 --back-pressure first",
                               dir);
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string folder = dir / (name + "-sand");
    run = korvo_run("--new-test " + folder + " " + (dir / (name + ".rough.exp.txt")) + " --undrained --steps 50",
                    dir);
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string inp = folder + "/FEM/" + name + ".rough.INP";
    std::istringstream lines(read_file(inp));
    std::string text, line;
    bool material_next = false;
    while (std::getline(lines, line)) {
        if (material_next) {
            std::istringstream values(line);
            double set = 0.0, v[4] = {};
            values >> set >> v[0] >> v[1] >> v[2] >> v[3];
            line = "  1";
            char field[32];
            for (int i = 0; i < 20; ++i) {
                std::snprintf(field, sizeof field, " %11.3f", i == 3 ? v[3] : sand[i]);
                line += field;
            }
            material_next = false;
        }
        if (line.rfind("Set rho", 0) == 0) material_next = true;
        text += line + "\n";
    }
    write_file(inp, text);
    const std::string command = "cd " + folder + "/FEM && " + KESTRIN_BIN + " " + name +
                                ".rough K0 --lean >kestrin.out 2>&1 </dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_file(folder + "/FEM/kestrin.out");
    std::istringstream table(read_file(folder + "/FEM/" + name + ".rough.triax.txt"));
    std::getline(table, line); // the heading
    std::string lab = "Axial strain;Deviator stress;Cell pressure;Pore pressure\n%;kPa;kPa;kPa\n";
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        double dz = 0.0, sig_r = 0.0, sig_z = 0.0, tau = 0.0, sig_t = 0.0, u = 0.0;
        if (!(fields >> dz >> sig_r >> sig_z >> tau >> sig_t >> u)) continue;
        char row[160];
        std::snprintf(row, sizeof row, "%.6f;%.6f;%.4f;%.6f\n", -dz / 0.076 * 100.0, sig_r - sig_z,
                      300.0 - sig_r, 300.0 - u);
        lab += row;
    }
    return lab;
}

// A small search: six candidates a generation, twelve generations shared by
// the command's starts; m held at 0 when asked.
void small_budget(const std::string& ga_path, bool hold_m) {
    std::string text = read_file(ga_path);
    std::pair<std::string, std::string> edits[] = {
        {"\nPopSize ", "\nPopSize 6"}, {"\nGenMax ", "\nGenMax    12"}, {"\nm_max ", "\nm_max 0"}};
    for (const auto& [label, line] : edits) {
        if (label == "\nm_max " && !hold_m) continue;
        const std::size_t at = text.find(label);
        ASSERT_NE(at, std::string::npos) << label << "\n" << text;
        text.replace(at, text.find('\n', at + 1) - at, line);
    }
    write_file(ga_path, text);
}

// The value after the last "Best objective:" of a run's output.
double best_objective(const std::string& out) {
    const std::size_t at = out.rfind("Best objective:");
    if (at == std::string::npos) return -1.0;
    return std::atof(out.c_str() + at + std::string("Best objective:").size());
}

TEST(UndrainedSeries, StiffnessExponentFreedFindsTheSandsAndFitsBetterThanHeld) {
    TempDir dir;
    for (double s3 : {400.0, 600.0}) {
        const std::string name = s3 < 500.0 ? "p100" : "p300";
        write_file(dir / (name + ".csv"), simulated_table(dir, name, s3));
        const ProgramRun run = korvo_run("--import " + (dir / (name + ".csv")) + " " + (dir / (name + ".exp.txt")) +
                                             " --height 76 --radius 19 --back-pressure first",
                                         dir);
        ASSERT_EQ(run.code, 0) << run.err;
    }
    double objectives[2] = {0.0, 0.0};
    for (int held = 0; held < 2; ++held) {
        SCOPED_TRACE(held ? "m held at 0" : "m free");
        const std::string folder = dir / (held ? "held" : "free");
        std::string printed;
        for (const char* name : {"p100", "p300"}) {
            const ProgramRun run = korvo_run(
                "--new-test " + folder + " " + (dir / (std::string(name) + ".exp.txt")) + " --undrained --steps 50",
                dir);
            ASSERT_EQ(run.code, 0) << run.err;
            printed = run.out;
        }
        // The second test makes the series, with m free and the state law off
        // (an undrained table records no void ratio).
        EXPECT_NE(printed.find("Series of 2 undrained tests"), std::string::npos) << printed;
        EXPECT_NE(printed.find("m free 0-1"), std::string::npos) << printed;
        EXPECT_NE(printed.find("state law held off: not every measured file records its void ratio"),
                  std::string::npos)
            << printed;
        const std::string intro = "Identify the series jointly with:\n  korvo ";
        const std::size_t at = printed.find(intro);
        ASSERT_NE(at, std::string::npos) << printed;
        const std::size_t from = at + intro.size();
        const std::string command = printed.substr(from, printed.find('\n', from) - from);
        EXPECT_NE(command.find("GA/series-undrained.GA --effective"), std::string::npos) << command;
        small_budget(folder + "/GA/series-undrained.GA", held == 1);

        const ProgramRun run = korvo_run(command + " --seed 1 --jobs 2", dir);
        ASSERT_EQ(run.code, 0) << run.err << run.out;
        objectives[held] = best_objective(run.out);
        EXPECT_GT(objectives[held], 0.0) << run.out;
        // The identified values name the exponent; held, it stays 0.
        const std::size_t m_line = run.out.rfind("  m (stiffness exponent)");
        ASSERT_NE(m_line, std::string::npos) << run.out;
        const double m = std::atof(run.out.c_str() + m_line + std::string("  m (stiffness exponent)").size());
        // Free, it finds the sand's exponent.
        if (held) {
            EXPECT_EQ(m, 0.0) << run.out;
        } else {
            EXPECT_NEAR(m, sand[18], 0.1) << run.out;
        }
    }
    // The free exponent's search space holds the held one's answer: its fit
    // is no worse (the objective is the inverse of the joint error), and here
    // far better, since one E cannot serve both pressures.
    EXPECT_GT(objectives[0], 2.0 * objectives[1]) << "free " << objectives[0] << ", held " << objectives[1];
}

} // namespace
