/*
 * Converts a solver's triaxial table into an experimental file that can stand in for a measured
 * test. make_experimental_file checks the request, has read_table parse the records and, if a
 * monitor file is named, add the volumetric strains, then applies the noise, sorts by axial strain
 * and writes. A KorvoError thrown on the way is caught there and returned as text.
 */
#include "make_exp.h"

#include "experimental_file.h"
#include "korvo_error.h"
#include "line_reader.h"
#include "number_format.h"
#include "number_text.h"
#include "simulated_results.h"
#include "text_scanner.h"
#include "volumetric_strain.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <unistd.h>
#include <vector>

namespace korvo {

namespace {

std::vector<MeasuredRow> read_table(const MakeExpRequest& request) {
    OpenFile file(request.triax_path, "r");
    textio::TextScanner scan(open_for_reading(file, request.triax_path));
    scan.skip_line(); // column heads
    std::vector<MeasuredRow> rows;
    double record[max_triax_record];
    for (;;) {
        // Taken before the read, which moves the scanner on, so that an error names the line where
        // the record begins.
        const int line = scan.line();
        int count = 0;
        const LineRead read = read_number_line(scan, record, max_triax_record, count);
        if (read == LineRead::end) break;
        // A line without numbers is skipped rather than refused.
        if (read == LineRead::numbers && count == 0) continue;
        ResultRow row{};
        if (read != LineRead::numbers || !triax_record_to_row(record, count, request.height_mm, row))
            fail_at(request.triax_path, line, "expected 1 + 5 x (1 to 9 stress points) numbers");
        rows.push_back({.u = row[6], .e1 = row[7], .s1 = row[3], .s3 = row[2]});
    }
    if (rows.empty()) fail_file(request.triax_path, "no rows after the header line");
    if (rows.size() > static_cast<std::size_t>(max_data_rows))
        fail_file(request.triax_path, "more than " + std::to_string(max_data_rows) + " rows");
    if (!request.monitor_path.empty()) {
        // Strains are matched to rows by position, so this must happen while the rows are still in
        // table order, before the caller sorts them.
        const std::vector<double> strains = simulated_volumetric_strains(
            request.monitor_path, static_cast<int>(rows.size()), request.height_mm, request.radius_mm);
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].ev = strains[i];
    }
    return rows;
}

} // namespace

std::string make_experimental_file(const MakeExpRequest& request) {
    try {
        // The negated comparisons refuse NaN as well as zero and negative sizes.
        if (!(request.height_mm > 0.0) || !(request.radius_mm > 0.0))
            return "the specimen height and radius must be positive";
        // A measured test is not to be replaced by a synthetic one by mistake.
        if (access(request.out_path.c_str(), F_OK) == 0)
            return request.out_path + ": exists already; remove it or choose another name";
        std::vector<MeasuredRow> rows = read_table(request);
        if (request.noise != 0.0) {
            std::mt19937_64 generator(request.seed);
            std::normal_distribution<double> normal(0.0, 1.0);
            // The draws go s1, s3, u within each row; another order would give a different file
            // for the same seed. With noise 0.01 and a deviate of 1.5, a stress of 200 becomes
            // 203, while a zero stays zero.
            for (MeasuredRow& row : rows) {
                row.s1 *= 1.0 + request.noise * normal(generator);
                row.s3 *= 1.0 + request.noise * normal(generator);
                row.u *= 1.0 + request.noise * normal(generator);
            }
            std::mt19937_64 volumetric_generator(request.seed + 1);
            // A separate distribution as well, because std::normal_distribution may hold back a
            // deviate from an earlier draw.
            std::normal_distribution<double> volumetric_normal(0.0, 1.0);
            if (!request.monitor_path.empty())
                for (MeasuredRow& row : rows)
                    row.ev *= 1.0 + request.noise * volumetric_normal(volumetric_generator);
        }
        // The objective pairs each simulated point with the first measured
        // point at or above its strain: the rows must rise in strain.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const MeasuredRow& a, const MeasuredRow& b) { return a.e1 < b.e1; });

        write_experimental_file(request.out_path, request.height_mm, request.radius_mm, rows);
        return std::string();
    } catch (const KorvoError& error) {
        return error.what();
    }
}

} // namespace korvo
