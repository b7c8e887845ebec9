#include "experimental_file.h"

#include <algorithm>
#include <cmath>

#include "korvo_error.h"
#include "number_format.h"
#include "number_text.h"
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
    char rest[256];
    scan.read_line(rest, sizeof rest);
    s.MeasuredVoidRatio = void_ratio_word(rest, path);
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
        const double strain = row[5];
        if (n > 0 && strain < reached) {
            const double tolerance =
                std::max(strain_jitter_absolute, strain_jitter_relative * std::fabs(reached));
            if (reached - strain > tolerance)
                fail_at(path, line,
                        "column 5: the axial strain decreases (" + shortest(reached) + " % on line " +
                            std::to_string(reached_line) + ", " + shortest(strain) +
                            " % here), more than the " + shortest(tolerance) +
                            " % a logger's jitter explains; the rows must follow the loading");
        }
        if (n == 0 || strain > reached) {
            reached = strain;
            reached_line = line;
        }
        ++n;
        raise_max(s.max[1], row[5]);
        raise_max(s.max[5], row[15]);
        raise_max(s.max[2], row[10]);
        raise_max(s.max[6], row[11]);
        raise_max(s.max[7], row[13]);
        raise_max(s.max[7], row[14]);
        raise_max(s.max[8], row[3]);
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
                             const std::vector<MeasuredRow>& rows, double void_ratio) {
    std::string text = "h=" + shortest(height_mm) + " r=" + shortest(radius_mm);
    if (void_ratio > 0.0) text += " e0=" + shortest(void_ratio);
    text += "\n";
    text += "c1 c2 u ev[%] e1[%] c6 c7 c8 c9 (s1+s3)/2 (s1-s3)/2 (s1+s3)/2-u s1/s3 s1'/s3' s1-s3\n";
    for (const MeasuredRow& row : rows) {
        double columns[data_columns + 1] = {};
        columns[3] = row.u;
        columns[volumetric_column] = row.ev;
        columns[5] = row.e1;
        columns[10] = (row.s1 + row.s3) / 2.0;
        columns[11] = (row.s1 - row.s3) / 2.0;
        columns[12] = (row.s1 + row.s3 - 2.0 * row.u) / 2.0;
        columns[13] = row.s1 / row.s3;
        columns[14] = (row.s1 - row.u) / (row.s3 - row.u);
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
