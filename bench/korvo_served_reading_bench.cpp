// The coordinator's reading of one served answer: a triaxial table of 101
// rows of four stress points (21 numbers a row, "%E" with three exponent
// digits, as the solver writes them) and two monitor texts of 101 increments
// of about 380 characters, read by the token readers over a stream and by the
// plain readers in memory. Run: build/bin/korvo_served_reading_bench
#include "plain_text_records.h"
#include "simulated_results.h"
#include "volumetric_strain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// "%E" with three exponent digits.
std::string e3(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%17.6E", v);
    char* e = std::strchr(text, 'E');
    // Four characters from the 'E' on mean a two-digit exponent, as in "E-04"; a value like 1E+100
    // already has three digits and is left alone.
    if (e != nullptr && std::strlen(e) == 4) {
        // The new exponent goes through its own buffer because snprintf must not read from the
        // text it is writing over. For -2.65e-4 the sign and "04" become "-004", and the field
        // grows from 17 to 18 characters.
        char exponent[8];
        std::snprintf(exponent, sizeof exponent, "%c0%s", e[1], e + 2);
        std::snprintf(e + 1, sizeof text - static_cast<std::size_t>(e + 1 - text), "%s", exponent);
    }
    return text;
}

constexpr int rows = 101;

std::string triax_text() {
    std::string text = "               dz         sig_r[1]         sig_z[1]        tau_rz[1]         sig_t[1]"
                       "             u[1]\n";
    for (int g = 0; g < rows; ++g) {
        text += e3(-2.65e-4 * g);
        // Each point adds five numbers in the header's order, so a row holds 1 + 4 * 5 = 21. Down
        // the rows sig_z runs from -101.581 at g = 0 to -271.581 at g = 100.
        for (int p = 0; p < 4; ++p)
            for (double v : {-100.6, -101.581 - 1.7 * g, 3.7e-17 * (g + p), -100.6, 0.0}) text += e3(v);
        text += '\n';
    }
    return text;
}

std::string monitor_text() {
    std::string text;
    for (int g = 0; g < rows; ++g) {
        text.append("inc: ").append(std::to_string(g + 1));
        text.append("  u(act).x: ").append(e3(3.47e-7 * g));
        text.append("  u(act).y: ").append(e3(-2.5e-6 * g));
        // These labels end in a colon without a space; the leading blanks of the padded number
        // keep the two apart.
        for (const char* label :
             {"u(inc).x:", "u(inc).y:", "u(ela).x:", "u(ela).y:", "f(int).x:", "f(int).y:", "f(ext).x:",
              "f(ext).y:", "f(tot).x:", "f(tot).y:", "f(act).x:", "f(act).y:"})
            text.append("  ").append(label).append(e3(-2.515e-1 * g));
        text += '\n';
    }
    return text;
}

struct Texts {
    std::string table = triax_text();
    std::string monitor = monitor_text();
};

const Texts& texts() {
    static const Texts t;
    return t;
}

void BM_TokenReadersOverAStream(benchmark::State& bench) {
    auto s = std::make_unique<korvo::KorvoState>();
    s->h = 100.0;
    // fmemopen takes a pointer to non-const memory, so the streams read local copies and the
    // shared texts stay const.
    std::string table = texts().table, monitor = texts().monitor;
    for (auto _ : bench) {
        // Reading uses a stream up, so each iteration opens a new one, and opening and closing
        // count in the timing.
        std::FILE* f = fmemopen(table.data(), table.size(), "r");
        korvo::read_triax_table(*s, f, "t.triax.txt");
        std::fclose(f);
        for (int node = 0; node < 2; ++node) {
            std::FILE* m = fmemopen(monitor.data(), monitor.size(), "r");
            benchmark::DoNotOptimize(korvo::last_monitor_displacements(m, "t.2.TXT", rows));
            std::fclose(m);
        }
    }
}
BENCHMARK(BM_TokenReadersOverAStream);

void BM_PlainReadersInMemory(benchmark::State& bench) {
    auto s = std::make_unique<korvo::KorvoState>();
    s->h = 100.0;
    std::vector<std::pair<double, double>> displacements;
    for (auto _ : bench) {
        // A refused text is reported as an error, so a reading that failed cannot pass for a fast
        // one.
        if (!korvo::read_plain_triax_text(*s, texts().table)) bench.SkipWithError("the table is not plain");
        for (int node = 0; node < 2; ++node)
            if (!korvo::plain_last_monitor_displacements(texts().monitor, rows, displacements))
                bench.SkipWithError("the monitor text is not plain");
        benchmark::DoNotOptimize(displacements.data());
    }
}
BENCHMARK(BM_PlainReadersInMemory);

} // namespace
