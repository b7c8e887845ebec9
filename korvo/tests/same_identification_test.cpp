// The window and the batch mode run one identification: for a folder made by
// --new-test from a drained and from an undrained laboratory table, the
// window's Start (korvo --open DIR --start) and the command --new-test printed
// leave the same best record, the same identifiability table and the same
// fit of the deviator and the pore pressure (real engine and solver, a small
// search).
#include "program_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korvo_test::exists;
using korvo_test::korvo_run;
using korvo_test::ProgramRun;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

const std::string drained_table =
    std::string(KORVO_TEST_DATA) + "/../../../examples/import/lab_drained_synthetic.txt";

// An undrained test as a laboratory writes it: cell pressure 400, pore
// pressure from a back pressure of 300 kPa.
std::string undrained_table() {
    std::string t = "Axial strain;Deviator stress;Cell pressure;Pore pressure\n%;kPa;kPa;kPa\n";
    for (int k = 0; k <= 20; ++k) {
        const double e = 0.25 * k, q = 150.0 * e / (0.5 + e), u = 300.0 + 40.0 * e / (1.0 + e);
        t += std::to_string(e) + ";" + std::to_string(q) + ";400;" + std::to_string(u) + "\n";
    }
    return t;
}

// A small search: six candidates a generation, twelve generations shared
// by the folder's starts.
void small_budget(const std::string& ga_path) {
    std::string text = read_file(ga_path);
    for (const auto& [label, line] : {std::pair<std::string, std::string>{"\nPopSize ", "\nPopSize 6"},
                                      std::pair<std::string, std::string>{"\nGenMax ", "\nGenMax    12"}}) {
        const std::size_t at = text.find(label);
        ASSERT_NE(at, std::string::npos) << label;
        text.replace(at, text.find('\n', at + 1) - at, line);
    }
    write_file(ga_path, text);
}

std::string last_line(const std::string& text) {
    std::istringstream lines(text);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty()) last = line;
    return last;
}

// RMS of FEM - Exp in a best-fit table's columns, in percent of the largest
// measured magnitude (points of percent).
double rms_percent(const std::string& table, int measured_column, int simulated_column) {
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line); // heading
    double sum = 0.0, largest = 0.0;
    int rows = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<double> v;
        for (double x; fields >> x;) v.push_back(x);
        if (static_cast<int>(v.size()) <= simulated_column) continue;
        const double d =
            v[static_cast<std::size_t>(simulated_column)] - v[static_cast<std::size_t>(measured_column)];
        sum += d * d;
        largest = std::fmax(largest, std::fabs(v[static_cast<std::size_t>(measured_column)]));
        ++rows;
    }
    EXPECT_GT(rows, 0);
    return rows > 0 && largest > 0.0 ? 100.0 * std::sqrt(sum / rows) / largest : -1.0;
}

struct Case {
    const char* what;
    bool undrained;
    const char* import_options;
};

TEST(SameIdentification, StartInTheWindowLeavesWhatThePrintedCommandLeaves) {
#ifndef KORVO_TEST_HAS_WINDOW
    GTEST_SKIP() << "korvo is built without its window";
#endif
    const Case cases[] = {{"drained", false, " --height 100 --radius 25 --back-pressure first"},
                          {"undrained", true, " --height 76 --radius 19 --back-pressure first"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string table = drained_table;
        if (c.undrained) {
            table = dir / "lab.csv";
            write_file(table, undrained_table());
        }
        ProgramRun run = korvo_run("--import " + table + " " + (dir / "t.exp.txt") + c.import_options, dir);
        ASSERT_EQ(run.code, 0) << run.err;
        // Two folders of the same test: one for the command, one for the window.
        std::string command;
        for (const char* folder : {"batch", "window"}) {
            run = korvo_run("--new-test " + (dir / folder) + " " + (dir / "t.exp.txt") +
                                (c.undrained ? " --undrained" : ""),
                            dir);
            ASSERT_EQ(run.code, 0) << run.err;
            small_budget(dir / (std::string(folder) + "/GA/t.GA"));
            if (command.empty()) {
                const std::size_t at = run.out.find("Identify with:\n  korvo ");
                ASSERT_NE(at, std::string::npos) << run.out;
                const std::size_t from = at + std::string("Identify with:\n  korvo ").size();
                command = run.out.substr(from, run.out.find('\n', from) - from);
            }
        }
        EXPECT_EQ(command.find("--effective") != std::string::npos, c.undrained) << command;

        run = korvo_run(command + " --seed 1 --jobs 2", dir);
        ASSERT_EQ(run.code, 0) << run.err;
        run = korvo_run("--open " + (dir / "window") + " --start --seed 1 --quit-when-done --jobs 2", dir,
                        "QT_QPA_PLATFORM=offscreen");
        ASSERT_EQ(run.code, 0) << run.err;

        // The same answer, the same analysis of it.
        const std::string batch_best = last_line(read_file(dir / "batch/GA/t.best.txt"));
        ASSERT_FALSE(batch_best.empty());
        EXPECT_EQ(last_line(read_file(dir / "window/GA/t.best.txt")), batch_best);
        ASSERT_TRUE(exists(dir / "batch/t.exp.txt.identifiability.txt"));
        EXPECT_EQ(read_file(dir / "window/t.exp.txt.identifiability.txt"),
                  read_file(dir / "batch/t.exp.txt.identifiability.txt"));

        // The fits of the two answers: deviator (columns 1, 2) and pore
        // pressure (5, 6) of the best-fit tables.
        std::vector<double> deviator, pore;
        for (const char* folder : {"batch", "window"}) {
            const std::string files = " --exp " + (dir / (std::string(folder) + "/t.exp.txt")) + " --fem " +
                                      (dir / (std::string(folder) + "/FEM/t.INP")) + " --ga " +
                                      (dir / (std::string(folder) + "/GA/t.GA"));
            run = korvo_run("--batch" + files + " --best --no-identifiability" +
                                (c.undrained ? " --effective" : ""),
                            dir);
            ASSERT_EQ(run.code, 0) << run.err;
            const std::string fit = read_file(dir / (std::string(folder) + "/t.exp.txt.best.txt"));
            deviator.push_back(rms_percent(fit, 1, 2));
            if (c.undrained) pore.push_back(rms_percent(fit, 5, 6));
        }
        EXPECT_NEAR(deviator[0], deviator[1], 0.05);
        if (c.undrained) {
            EXPECT_NEAR(pore[0], pore[1], 0.05);
        }
    }
}

} // namespace
