#include "experimental_file.h"

#include <algorithm>
#include <cmath>

#include "korvo_error.h"
#include "number_format.h"
#include "number_text.h"
#include "test_kind.h"
#include "text_scanner.h"
#include "volumetric_strain.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace korvo {

namespace {

void read_real(textio::TextScanner& scan, const std::string& path, const char* what, double& value) {
    const textio::Scan result = scan.read_double(value);
    if (result == textio::Scan::invalid)
        fail_at(path, scan.line(), std::string("expected a number for ") + what);
    // "nan" and "inf" read as numbers, but no measurement is one: it would
    // make every objective NaN, or every simulated strain 0 for an infinite height.
    if (result == textio::Scan::ok && !std::isfinite(value))
        fail_at(path, scan.line(), std::string("expected a finite number for ") + what);
    if (result == textio::Scan::end) fail_at(path, scan.line(), std::string("file ends before ") + what);
}

// The "e0=<void ratio>" word of line 1's rest, or 0 when it holds none.
double void_ratio_word(const std::string& rest, const std::string& path) {
    std::istringstream words(rest);
    for (std::string word; words >> word;) {
        if (word.rfind("e0=", 0) != 0) continue;
        char* end = nullptr;
        const double value = std::strtod(word.c_str() + 3, &end);
        if (end == word.c_str() + 3 || *end != '\0' || !(value > 0.0) || !std::isfinite(value))
            fail_at(path, 1, "\"" + word + "\": the void ratio e0 must be a number above 0");
        return value;
    }
    return 0.0;
}

void raise_max(double& current, double value) {
    if (value > current) current = value;
}

// The rest of line 1: "kind=NAME" among its words; the line is consumed.
// The word "kind=..." of line 1's rest.
void read_kind(const std::string& rest, const std::string& path, LabTest& kind) {
    const std::size_t at = rest.find("kind=");
    if (at == std::string::npos) return;
    const std::size_t start = at + 5;
    std::size_t end = start;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
    const std::string word = rest.substr(start, end - start);
    if (!lab_test_from_name(word, kind))
        fail_at(path, 1,
                "unknown kind of test \"" + word + "\" (kind=compression, kind=extension or kind=oedometer)");
}

} // namespace

void read_experimental_file(KorvoState& s, const std::string& path) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));

    if (!scan.skip_chars(2)) fail_at(path, 1, "the file is empty");
    read_real(scan, path, "the specimen height", s.h);
    scan.skip_chars(3);
    read_real(scan, path, "the specimen radius", s.r);
    // Strains are displacements over the height: without a height every
    // simulated strain would be infinite.
    if (!(s.h > 0.0)) fail_at(path, 1, "the specimen height must be positive");
    s.lab_test = LabTest::compression;
    char rest[256];
    scan.read_line(rest, sizeof rest);
    read_kind(rest, path, s.lab_test);
    s.MeasuredVoidRatio = void_ratio_word(rest, path);
    // How the test is scored: an oedometer test as its own kind; a state that
    // held one before takes the triaxial kind back (any other kind a caller
    // gave it stays).
    if (s.lab_test == LabTest::oedometer)
        s.TestKind = oedometer_test_kind;
    else if (s.TestKind == oedometer_test_kind)
        s.TestKind = triaxial_test_kind;
    scan.skip_line();

    s.max.fill(0.0);
    int n = 0;
    double reached = 0.0; // the largest axial strain so far, and its line
    int reached_line = 0;
    for (;;) {
        scan.skip_blanks(); // empty and blank lines are not rows
        if (scan.at_end()) break;
        const int line = scan.line();
        if (n == max_data_rows)
            fail_at(path, line, "more than " + std::to_string(max_data_rows) + " rows of measurements");
        auto& row = s.Data[static_cast<std::size_t>(n + 1)];
        row.fill(0.0);
        for (int c = 1; c <= data_columns; ++c) {
            // A row is one line: a short one must not borrow the next line's numbers.
            if (c > 1) {
                scan.skip_blanks();
                if (scan.at_end() || scan.line() != line)
                    fail_at(path, line,
                            "a row needs " + std::to_string(data_columns) + " numbers, found " +
                                std::to_string(c - 1));
            }
            const std::string what = "column " + std::to_string(c);
            read_real(scan, path, what.c_str(), row[static_cast<std::size_t>(c)]);
        }
        scan.skip_line(); // the rest of the line is not read
        // The rows follow the loading: the axial strain of a compression test
        // rises, of an extension test falls (its magnitude rises); an
        // oedometer test's strain turns with its stress.
        const double direction = s.lab_test == LabTest::extension ? -1.0 : 1.0;
        const double strain = direction * row[5];
        if (n > 0 && strain < reached && s.lab_test != LabTest::oedometer) {
            const double tolerance =
                std::max(strain_jitter_absolute, strain_jitter_relative * std::fabs(reached));
            if (reached - strain > tolerance)
                fail_at(path, line,
                        std::string("column 5: the axial strain ") +
                            (direction > 0.0 ? "decreases (" : "rises (an extension test's falls; ") +
                            shortest(direction * reached) + " % on line " + std::to_string(reached_line) +
                            ", " + shortest(direction * strain) + " % here), more than the " +
                            shortest(tolerance) +
                            " % a logger's jitter explains; the rows must follow the loading");
        }
        if (n == 0 || strain > reached) {
            reached = strain;
            reached_line = line;
        }
        ++n;
        // An extension test's strains and deviators run negative: its axes
        // span their magnitudes.
        const double sign = s.lab_test == LabTest::extension ? -1.0 : 1.0;
        raise_max(s.max[1], sign * row[5]);
        raise_max(s.max[5], sign * row[15]);
        raise_max(s.max[2], row[10]);
        raise_max(s.max[6], sign * row[11]);
        raise_max(s.max[7], row[13]);
        raise_max(s.max[7], row[14]);
        raise_max(s.max[8], s.lab_test == LabTest::extension ? std::fabs(row[3]) : row[3]);
    }
    // Without a row there is nothing to score against: every objective would
    // pair the simulation with a row of zeros.
    if (n == 0) fail_at(path, scan.line(), "no row of measurements after the two header lines");
    s.maxData = n;
}

double recorded_void_ratio(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail_file(path, std::string("cannot open: ") + std::strerror(errno));
    std::string line;
    std::getline(in, line);
    return void_ratio_word(line, path);
}

void write_experimental_file(const std::string& path, double height_mm, double radius_mm,
                             const std::vector<MeasuredRow>& rows, LabTest kind, double void_ratio) {
    std::string text = "h=" + shortest(height_mm) + " r=" + shortest(radius_mm);
    if (kind != LabTest::compression) text += std::string(" kind=") + lab_test_name(kind);
    if (void_ratio > 0.0) text += " e0=" + shortest(void_ratio);
    text += "\n";
    const bool oedometer = kind == LabTest::oedometer;
    text += "c1 c2 u ev[%] e1[%] c6 c7 c8 c9 (s1+s3)/2 (s1-s3)/2 (s1+s3)/2-u s1/s3 s1'/s3' s1-s3\n";
    for (const MeasuredRow& row : rows) {
        double columns[data_columns + 1] = {};
        columns[3] = row.u;
        columns[volumetric_column] = row.ev;
        columns[5] = row.e1;
        columns[10] = (row.s1 + row.s3) / 2.0;
        columns[11] = (row.s1 - row.s3) / 2.0;
        columns[12] = (row.s1 + row.s3 - 2.0 * row.u) / 2.0;
        // Without sigma3 the ratios are undefined: 0 stands for them.
        columns[13] = oedometer ? 0.0 : row.s1 / row.s3;
        columns[14] = oedometer ? 0.0 : (row.s1 - row.u) / (row.s3 - row.u);
        if (oedometer) columns[6] = row.void_ratio;
        columns[15] = row.s1 - row.s3;
        for (int c = 1; c <= data_columns; ++c) {
            char number[textio::e3_capacity];
            // "+ 0.0": no "-0" in the file.
            textio::format_e3(number, sizeof number, columns[c] + 0.0, 25, 16);
            text += number;
        }
        text += "\n";
    }
    const std::string temporary = path + ".tmp";
    OpenFile out(temporary, "w");
    if (!out) fail_file(temporary, std::string("cannot create: ") + std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), out.get()) == text.size();
    if (!out.close() || !written) {
        std::remove(temporary.c_str());
        fail_file(temporary, "cannot write");
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        fail_file(path, std::string("cannot create: ") + std::strerror(errno));
    }
}

} // namespace korvo
