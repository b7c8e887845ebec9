// A stand-in for the finite-element solver in the coordinator's loop tests.
//
// Started like the solver ("<dir>/FEM/<name> K0", working directory FEM/),
// it reads the trial input's material line (line 6) and writes the five
// files the coordinator waits for, with a triaxial response computed from
// two of the candidate's values: a hyperbolic deviator curve
//   q(e1) = A * e1 / (B + e1),  A = column 3, B = column 4,
// at a constant confining stress of 100 and a pore pressure of q/10, over
// axial strains of 0.5 % .. 5 % of a specimen 76 mm high, reported at four
// stress points (a four-node element).
//
// It does not serve (--serve is refused), so the coordinator's runs with it
// go one process per candidate.
//
// Environment knobs for failure cases:
//   STAND_IN_SLEEP_SECONDS=N  sleep N seconds before writing anything
//   STAND_IN_NO_OUTPUT=1      end at once without writing the outputs, saying
//                             so as the solver does for a missing mesh, exit
//                             status 253 (the solver's -3)
//   STAND_IN_EXIT_CODE=N      write every output, then exit with N (the
//                             solver's 3: a stage ended on a non-finite solution)
//   STAND_IN_ITERATIONS=N     iterations reported in the control file (3)
//   STAND_IN_RUN_COUNT=PATH   count the runs in that file (one byte a run),
//   STAND_IN_STOP_PARENT_AT=N and send the coordinator (the parent) SIGTERM
//                             in run N, as a user's stop at that moment
#include "number_format.h"
#include "text_scanner.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr double height_m = 0.076;
constexpr double confining = 100.0;
constexpr int points = 4;
constexpr int rows = 10;

// Writes a small file in one go; false when it cannot be created.
bool write_text(const std::string& path, const char* mode, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (f == nullptr) return false;
    std::fputs(text.c_str(), f);
    return std::fclose(f) == 0;
}

bool write_e(std::FILE* f, double v) {
    std::fputs("  ", f);
    return textio::write_e3(f, v, 15);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: stand_in_solver <base name> [K0]\n", stderr);
        return 1;
    }
    const std::string base = argv[1];
    // It does not serve candidates: it refuses the option, as a solver
    // without a server does, before writing anything.
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == "--serve") {
            std::fputs("stand_in_solver: unknown option --serve\n", stderr);
            return 2;
        }
    if (const char* count_path = std::getenv("STAND_IN_RUN_COUNT")) {
        const int fd = open(count_path, O_WRONLY | O_APPEND | O_CREAT, 0644);
        struct stat status {};
        const bool counted = fd >= 0 && write(fd, "x", 1) == 1 && fstat(fd, &status) == 0;
        if (fd >= 0) close(fd);
        const char* stop_at = std::getenv("STAND_IN_STOP_PARENT_AT");
        // The run stays under way until the coordinator, stopping, ends it.
        if (counted && stop_at != nullptr && status.st_size == std::atol(stop_at)) {
            kill(getppid(), SIGTERM);
            sleep(30);
        }
    }
    if (const char* sleep_text = std::getenv("STAND_IN_SLEEP_SECONDS"))
        sleep(static_cast<unsigned>(std::atoi(sleep_text)));
    if (std::getenv("STAND_IN_NO_OUTPUT") != nullptr) {
        // The solver's way of saying why it stops.
        std::printf("Reading mesh            : %s.MSH.INPError in MSH reading (1) :(\n", base.c_str());
        std::printf("Cannot open MSH file!\nCannot open mesh file %s.MSH.INP.\nExit.\n", base.c_str());
        return 253;
    }
    long iterations = 3;
    if (const char* text = std::getenv("STAND_IN_ITERATIONS")) iterations = std::atol(text);

    std::FILE* in = std::fopen((base + ".INP").c_str(), "r");
    if (in == nullptr) return 1;
    textio::TextScanner scan(in);
    for (int i = 0; i < 5; ++i) scan.skip_line();
    double material[19] = {};
    for (double& value : material) scan.read_double(value);
    for (int i = 0; i < 11; ++i) scan.skip_line();
    long long monitor_count = 0, node = 0;
    scan.read_integer(monitor_count);
    scan.read_integer(node);
    std::fclose(in);
    const double a = material[2];
    const double b = material[3];

    std::FILE* triax = std::fopen((base + ".triax.txt").c_str(), "w");
    if (triax == nullptr) return 1;
    std::fputs("               dz         sig_r[1]         sig_z[1]\n", triax);
    for (int k = 1; k <= rows; ++k) {
        const double e1 = 0.5 * k; // percent
        const double q = a * e1 / (b + e1);
        const double u = q / 10.0;
        write_e(triax, -e1 / 100.0 * height_m);
        for (int p = 0; p < points; ++p) {
            write_e(triax, -confining);
            write_e(triax, -(confining + q));
            write_e(triax, 0.0);
            write_e(triax, -confining);
            write_e(triax, -u);
        }
        std::fputs("\n", triax);
    }
    std::fclose(triax);

    const bool written =
        write_text(base + ".CTR", "w", "Increment calculated.\n" + std::to_string(iterations) + "\n") &&
        write_text(base + "." + std::to_string(node) + ".TXT", "a", "inc:     1\n") &&
        write_text(base + ".LOAD.DISP.TXT", "a", " inc:   1\n") &&
        write_text(base + ".matlab.txt", "w", "x  y  ux  uy  u\n");
    if (!written) return 1;
    if (const char* code = std::getenv("STAND_IN_EXIT_CODE")) {
        std::printf("Error! Numerical instability.\n");
        return std::atoi(code);
    }
    return 0;
}
