/*
 * Reads a delimited laboratory table, decides which column carries which quantity, and writes the
 * rows as a measured-test file. Control runs in one direction through import_table: find headings
 * and first row of numbers, map columns, tell an oedometer from a triaxial test, convert and
 * complete each row, check and reduce the rows, write, then compose the report. The Quantity
 * enumerators are the shared index: they address the name tables, the column mapping and the
 * values of a row alike. Stresses that the table lacks are derived from those it gives, so most
 * later steps need only sigma1, sigma3 and u. Output is written after the table has passed its
 * checks, and the report is filled in after that.
 */
#include "import_table.h"

#include "experimental_file.h"
#include "import_rows.h"
#include "korvo_error.h"
#include "korvo_state.h"
#include "table_text.h"
#include "volumetric_strain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace korvo {

namespace {

// The order is significant: it indexes quantity_names, quantity_meanings, Values and the column
// array, so a new quantity goes before quantity_count and into both text tables at the same
// position.
enum Quantity { eps1, epsv, q, p, p_eff, sigma1, sigma3, sigma1_eff, sigma3_eff, u, quantity_count };

// These spellings serve three ends: the names accepted by --map, the "read as" column of the
// mapping, and error texts. Keep them lower case, since quantity_by_name lowers the user's text
// before comparing.
constexpr const char* quantity_names[quantity_count] = {"eps1",   "epsv",   "q",       "p",       "p'",
                                                        "sigma1", "sigma3", "sigma1'", "sigma3'", "u"};
constexpr const char* quantity_meanings[quantity_count] = {"axial strain [%]",
                                                           "volumetric strain [%]",
                                                           "deviator [kPa]",
                                                           "mean stress (s1 + 2 s3)/3 [kPa]",
                                                           "mean effective stress [kPa]",
                                                           "axial stress [kPa]",
                                                           "cell pressure [kPa]",
                                                           "effective axial stress [kPa]",
                                                           "effective cell pressure [kPa]",
                                                           "pore pressure [kPa]"};

// Headings as laboratories write them, after normalise().
struct Alias {
    Quantity quantity;
    const char* heading;
};
// Entries are compared for equality with a normalised heading, so they must be lower case, without
// blanks, '_' or a trailing bracket. Each heading may stand here once: the search goes on after a
// match, and a repeat for the same quantity would find its target already set and be refused as a
// duplicate column. The literals are broken after the hex escapes because such an escape swallows
// every hex digit that follows it, so a "1" or "a" written directly behind would become part of
// the byte.
constexpr Alias aliases[] = {
    {eps1, "eps1"},
    {eps1, "epsa"},
    {eps1, "ea"},
    {eps1, "e1"},
    {eps1, "epsilon1"},
    {eps1, "epsilona"},
    {eps1, "axialstrain"},
    {eps1, "\xce\xb5"
           "1"},
    {eps1, "\xce\xb5"
           "a"},
    {epsv, "epsv"},
    {epsv, "ev"},
    {epsv, "epsilonv"},
    {epsv, "volumetricstrain"},
    {epsv, "volstrain"},
    {epsv, "\xce\xb5"
           "v"},
    {q, "q"},
    {q, "deviator"},
    {q, "deviatorstress"},
    {q, "deviatoricstress"},
    {q, "s1-s3"},
    {q, "sigma1-sigma3"},
    {q, "\xcf\x83"
        "1-"
        "\xcf\x83"
        "3"},
    {p, "p"},
    {p, "meanstress"},
    {p, "meantotalstress"},
    {p, "totalmeanstress"},
    {p_eff, "p'"},
    {p_eff, "meaneffectivestress"},
    {p_eff, "effectivemeanstress"},
    {sigma1, "sigma1"},
    {sigma1, "s1"},
    {sigma1, "sig1"},
    {sigma1, "\xcf\x83"
             "1"},
    {sigma3, "sigma3"},
    {sigma3, "s3"},
    {sigma3, "sig3"},
    {sigma3, "\xcf\x83"
             "3"},
    {sigma3, "cellpressure"},
    {sigma3, "confiningpressure"},
    {sigma3, "confiningstress"},
    {sigma1_eff, "sigma1'"},
    {sigma1_eff, "s1'"},
    {sigma1_eff, "sig1'"},
    {sigma1_eff, "\xcf\x83"
                 "1'"},
    {sigma3_eff, "sigma3'"},
    {sigma3_eff, "s3'"},
    {sigma3_eff, "sig3'"},
    {sigma3_eff, "\xcf\x83"
                 "3'"},
    {u, "u"},
    {u, "porepressure"},
    {u, "porewaterpressure"},
    {u, "pwp"},
};

// Strips '\r' as well, so a line with a CR LF ending compares like one with a plain LF. A text of
// blanks alone gives an empty string; past that test find_last_not_of must find something. For "
// ab " first is 1, the last non-blank is 2, and the length is 2 - 1 + 1 = 2.
std::string trim(const std::string& text) {
    const char* blanks = " \t\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Works on A to Z alone and ignores the locale, so the bytes of multi-byte characters in a heading
// pass through unchanged.
std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Lower case, without blanks and '_', without a trailing unit in brackets
// ("Axial strain [%]" -> "axialstrain", "q (kPa)" -> "q").
std::string normalise(const std::string& heading) {
    std::string text = trim(heading);
    if (!text.empty() && (text.back() == ']' || text.back() == ')')) {
        // The opening bracket of the same kind is sought from the right, so an earlier bracket in
        // the heading survives. With open > 0 a heading that is nothing but a bracket, such as
        // "[kPa]", keeps its text instead of becoming empty. A blank left before the cut goes in
        // the loop below.
        const std::size_t open = text.rfind(text.back() == ']' ? '[' : '(');
        if (open != std::string::npos && open > 0) text.erase(open);
    }
    std::string out;
    for (char c : lower_ascii(text))
        if (c != ' ' && c != '\t' && c != '_') out += c;
    return out;
}

using Values = std::array<std::optional<double>, quantity_count>;

// Works out missing stresses from the given ones: s' = s - u, q = s1 - s3,
// p = (s1 + 2 s3)/3, for total and effective stresses alike.
void resolve(Values& v) {
    // A quantity is assigned only while it is unknown, so a value from the table is never
    // overwritten, and calling resolve again after adding a value just fills the remaining gaps.
    auto known = [&](Quantity k) { return v[k].has_value(); };
    // One pass is not enough when u emerges late. Take sigma1 = 210, q = 90, sigma3' = 100: the
    // first pass finds sigma3 = 210 - 90 = 120 and sigma1' = 100 + 90 = 190, but u = 210 - 190 =
    // 20 follows only when the second pass reaches the first loop again.
    for (int pass = 0; pass < 4; ++pass) {
        const Quantity total[3] = {sigma1, sigma3, p};
        const Quantity effective[3] = {sigma1_eff, sigma3_eff, p_eff};
        // Links each total stress to its effective partner, so total and effective must list the
        // same quantities in the same order. As soon as one pair yields u, the following lines and
        // pairs can use it.
        for (int i = 0; i < 3; ++i) {
            if (!known(u) && known(total[i]) && known(effective[i])) v[u] = *v[total[i]] - *v[effective[i]];
            if (known(u) && !known(total[i]) && known(effective[i])) v[total[i]] = *v[effective[i]] + *v[u];
            if (known(u) && known(total[i]) && !known(effective[i])) v[effective[i]] = *v[total[i]] - *v[u];
        }
        // Both sets share the one q, because u cancels in the difference s1 - s3. Each set is an
        // array of three that decays to a pointer, in the order s1, s3, mean.
        for (const auto& set : {total, effective}) {
            const Quantity s1 = set[0], s3 = set[1], mean = set[2];
            if (!known(q) && known(s1) && known(s3)) v[q] = *v[s1] - *v[s3];
            // With s1 = s3 + q the mean is s3 + q/3, hence s3 = mean - q/3. For p = 150 and q = 90
            // this gives s3 = 150 - 30 = 120, and two lines on s1 = 120 + 90 = 210. A value found
            // here is at once available to the lines below.
            if (!known(s3) && known(mean) && known(q)) v[s3] = *v[mean] - *v[q] / 3.0;
            if (!known(s3) && known(s1) && known(q)) v[s3] = *v[s1] - *v[q];
            if (!known(s1) && known(s3) && known(q)) v[s1] = *v[s3] + *v[q];
            // The mean solved for s3: with p = 150 and s1 = 210, (450 - 210)/2 = 120.
            if (!known(s3) && known(mean) && known(s1)) v[s3] = (3.0 * *v[mean] - *v[s1]) / 2.0;
            if (!known(s1) && known(mean) && known(s3)) v[s1] = 3.0 * *v[mean] - 2.0 * *v[s3];
            if (!known(mean) && known(s1) && known(s3)) v[mean] = (*v[s1] + 2.0 * *v[s3]) / 3.0;
        }
    }
}

// Gives the index into the column array, or -1 for an unknown name. Case is ignored, but blanks
// and units are not stripped as they are from headings.
int quantity_by_name(const std::string& name) {
    for (int k = 0; k < quantity_count; ++k)
        if (lower_ascii(name) == quantity_names[k]) return k;
    return -1;
}

} // namespace

namespace {

// The mapping of columns to quantities as a small table, so that a column
// read as the wrong quantity shows before anything is written.
std::string mapping_table(const std::vector<std::string>& headings, const std::vector<std::string>& units,
                          const std::array<int, quantity_count>& column, int void_column) {
    // The starting width is the 7 letters of "heading" plus 2 blanks; a heading needs its own size
    // plus 2 quotes and 2 blanks. Sizes are in bytes, so a heading with multi-byte characters is
    // padded by fewer visible blanks.
    std::size_t width = 9;
    for (const std::string& heading : headings) width = std::max(width, heading.size() + 4);
    // Taking the larger size keeps resize from cutting a text that is longer than its field.
    auto padded = [](std::string text, std::size_t size) {
        text.resize(std::max(size, text.size()), ' ');
        return text;
    };
    std::string text =
        "column  " + padded("heading", width) + (units.empty() ? "" : padded("unit", 8)) + "read as\n";
    // The number is shown counting from 1 and set right in 6 characters, under the word "column".
    // The std::min keeps the unsigned subtraction from wrapping round for a number of more than 6
    // digits.
    for (std::size_t c = 0; c < headings.size(); ++c) {
        std::string number = std::to_string(c + 1);
        // units is either empty or as long as headings, which import_table ensures, so units[c]
        // exists whenever it is read.
        text += std::string(6 - std::min<std::size_t>(6, number.size()), ' ') + number + "  " +
                padded("\"" + headings[c] + "\"", width) + (units.empty() ? "" : padded(units[c], 8));
        // The void ratio is a separate column index, not a Quantity; a column that neither mapping
        // claims is shown as not used.
        std::string read_as = static_cast<int>(c) == void_column ? "void ratio [-]" : "(not used)";
        for (int k = 0; k < quantity_count; ++k)
            if (column[static_cast<std::size_t>(k)] == static_cast<int>(c))
                read_as = std::string(quantity_names[k]) + ", " + quantity_meanings[k];
        text += read_as + "\n";
    }
    return text;
}

std::string column_label(const std::vector<std::string>& headings, int c) {
    return "column " + std::to_string(c + 1) + " \"" + headings[static_cast<std::size_t>(c)] + "\"";
}

// One numeric cell is enough to make a line a data row. Whether the cells that matter are numeric
// is checked later, with a message that names the column.
bool has_number(const std::vector<std::string>& cells, char delimiter) {
    for (const std::string& cell : cells)
        if (parse_cell(cell, delimiter)) return true;
    return false;
}

} // namespace

// Problems leave in two ways: as a returned text, or as a KorvoError caught at the end and turned
// into its text. Code after fail_at and fail_file relies on these calls not returning, for
// instance when it indexes lines or dereferences an optional. The report is assigned only once the
// file has been written.
std::string import_table(const ImportRequest& request, std::string& report) {
    try {
        const std::string& path = request.table_path;
        // Written as !(x > 0.0) so that NaN is refused too; x <= 0.0 would be false for NaN and
        // let it pass.
        if (!(request.height_mm > 0.0) || !(request.radius_mm > 0.0))
            return "the specimen height and radius must be positive numbers (mm)";
        // A measured file is the user's: never replaced by an import.
        if (access(request.out_path.c_str(), F_OK) == 0)
            return request.out_path + ": exists already; remove it or choose another name";

        const std::vector<TableLine> lines = read_table_lines(path);
        std::size_t first = 0;
        while (first < lines.size() && trim(lines[first].text).empty()) ++first;
        if (first == lines.size()) fail_file(path, "the file is empty; its first line must name the columns");
        // Line numbers come from the reader rather than from the index, since messages must point
        // at the user's file.
        const int heading_line = lines[first].number;

        // The first row of numbers sets the separator and the cell count the
        // headings must match; a line between (no numbers) is a units line.
        std::size_t first_row = first + 1;
        // These two outlive the loop on purpose: when it breaks they hold the separator and cells
        // of the first row of numbers, which the headings, the units line and the later rows are
        // split by or measured against.
        char delimiter = ' ';
        std::vector<std::string> row_cells;
        for (; first_row < lines.size(); ++first_row) {
            // The separator is judged afresh for each candidate, because a units line or remark
            // before the numbers may suggest a different one.
            delimiter = row_delimiter(lines[first_row].text);
            row_cells = split_cells(lines[first_row].text, delimiter);
            drop_trailing_empty(row_cells);
            if (has_number(row_cells, delimiter)) break;
        }
        if (first_row == lines.size()) fail_file(path, "no row of numbers after the heading line");
        // The headings are split last, with the row's separator and cell count as a guide, since a
        // heading line with blanks inside its names is ambiguous on its own.
        const std::vector<std::string> headings =
            split_headings(lines[first].text, delimiter, row_cells.size());
        if (headings.size() != row_cells.size()) {
            // Shows the split to the user, for example "eps1" | "q kPa", so that headings run
            // together can be seen.
            std::string as_read;
            for (const std::string& heading : headings)
                as_read += (as_read.empty() ? "\"" : " | \"") + heading + "\"";
            fail_at(path, heading_line,
                    std::to_string(headings.size()) + (headings.size() == 1 ? " heading" : " headings") +
                        " over " + std::to_string(row_cells.size()) +
                        " cells of the first row of numbers (line " +
                        std::to_string(lines[first_row].number) + "); headings as read: " + as_read +
                        ". Separate the headings as the rows are separated (tabs, semicolons or commas), "
                        "or by two or more blanks");
        }
        std::vector<std::string> units;
        // Lines in this range hold no numbers, or the search would have stopped at them. Only the
        // first that is not blank is considered; if its cell count does not fit the headings it is
        // dropped, and the mapping is printed without a unit column. Units never change a value:
        // scaling comes from the request.
        for (std::size_t i = first + 1; i < first_row; ++i) {
            if (trim(lines[i].text).empty()) continue;
            units = split_headings(lines[i].text, delimiter, headings.size());
            if (units.size() != headings.size()) units.clear();
            break;
        }

        // Which column carries which quantity: --map first, then the common headings.
        std::array<int, quantity_count> column;
        // Holds a zero-based column index for each quantity, with -1 for none. Index 0 is a valid
        // column, so tests must be < 0 or >= 0.
        column.fill(-1);
        for (const auto& [name, heading] : request.maps) {
            const int k = quantity_by_name(name);
            if (k < 0) return "--map " + name + "=" + heading + ": unknown quantity \"" + name + "\"";
            int found = -1;
            // Normalising both sides lets "--map q=dev stress" find a column headed "Dev_Stress
            // [kPa]": both become "devstress". The loop does not stop at a match, so among equal
            // headings the last column is taken.
            for (std::size_t c = 0; c < headings.size(); ++c)
                if (lower_ascii(trim(headings[c])) == lower_ascii(trim(heading)) ||
                    normalise(headings[c]) == normalise(heading))
                    found = static_cast<int>(c);
            if (found < 0)
                fail_at(path, heading_line, "no column is headed \"" + heading + "\" (--map " + name + ")");
            column[static_cast<std::size_t>(k)] = found;
        }
        // Columns claimed by --map are passed over, so the user's choice outranks the heading.
        // With --map p'=p the column headed "p" goes to p_eff and is not read as p as well.
        for (std::size_t c = 0; c < headings.size(); ++c) {
            const std::string key = normalise(headings[c]);
            bool mapped = false;
            for (int k : column) mapped = mapped || k == static_cast<int>(c);
            if (mapped) continue;
            for (const Alias& alias : aliases) {
                if (key != alias.heading) continue;
                int& target = column[alias.quantity];
                if (target >= 0)
                    fail_at(path, heading_line,
                            "columns \"" + headings[static_cast<std::size_t>(target)] + "\" and \"" +
                                headings[c] + "\" both read as " + quantity_names[alias.quantity] +
                                "; choose one with --map " + quantity_names[alias.quantity] + "=HEADING");
                target = static_cast<int>(c);
            }
        }
        // An oedometer table gives sigma1 and no stress from which sigma3
        // follows (the ring holds the specimen; nothing measures it), often
        // with the void ratio beside the strain.
        int void_column = -1;
        // Runs after both mappings, so a column headed "e" that --map gave to a quantity is not
        // taken for the void ratio.
        for (std::size_t c = 0; c < headings.size(); ++c) {
            const std::string key = normalise(headings[c]);
            bool mapped = false;
            for (int k : column) mapped = mapped || k == static_cast<int>(c);
            if (!mapped && (key == "voidratio" || key == "e")) void_column = static_cast<int>(c);
        }
        // q, p and p' count as lateral stress because sigma3 can follow from them: sigma1 = 300
        // with p = 200 gives sigma3 = (600 - 300)/2 = 150.
        const bool lateral_stress_given = column[sigma3] >= 0 || column[sigma3_eff] >= 0 || column[q] >= 0 ||
                                          column[p] >= 0 || column[p_eff] >= 0;
        const bool axial_stress_given = column[sigma1] >= 0 || column[sigma1_eff] >= 0;
        // A void ratio without any stress column also counts as an oedometer test, so that the
        // check for sigma1 below can name what is lacking.
        const bool oedometer = !lateral_stress_given && (axial_stress_given || void_column >= 0);
        // Stands before the general eps1 check further down, so that an oedometer table gets the
        // message that fits it.
        if (oedometer && column[eps1] < 0)
            fail_at(
                path, heading_line,
                "an oedometer test (sigma1 or the void ratio, no sigma3) needs its axial strain eps1 [%]: "
                "no such column; name it with --map eps1=HEADING");
        if (oedometer && !axial_stress_given)
            fail_at(
                path, heading_line,
                "an oedometer test (the void ratio, no sigma3) needs its axial stress sigma1 [kPa]: no such "
                "column; name it with --map sigma1=HEADING");
        if (request.void_ratio > 0.0 && oedometer)
            fail_file(path, "an oedometer table records its void ratio row by row; leave --void-ratio out");
        // The oedometer case has been refused just above, so this concerns triaxial tables: the
        // start value may come from the request or from the table, not from both.
        if (request.void_ratio > 0.0 && void_column >= 0)
            fail_file(path, "the table has a void-ratio column (" + column_label(headings, void_column) +
                                "), which gives the void ratio at the start of shearing; leave --void-ratio out");
        if (oedometer && request.back_pressure != ImportRequest::BackPressure::none)
            fail_at(path, heading_line,
                    "an oedometer test (sigma1, no sigma3) has no back pressure; leave --back-pressure out");
        // From here on eps1 has a column, whatever the test. The row loop dereferences
        // values[eps1] and the row source labels its column without asking again.
        if (column[eps1] < 0)
            fail_at(path, heading_line,
                    "no column of axial strain eps1 [%]; name it with --map eps1=HEADING");
        // The column itself is required; a u that could be worked out from total and effective
        // stresses does not count.
        if (request.back_pressure == ImportRequest::BackPressure::first && column[u] < 0)
            fail_at(path, heading_line, "--back-pressure first needs a pore-pressure column u");
        // Printed before the rows are converted, so the user sees the mapping even if a later row
        // is refused. The flush puts it out ahead of such an error.
        if (request.mapping_out != nullptr) {
            std::fputs(mapping_table(headings, units, column, void_column).c_str(), request.mapping_out);
            std::fflush(request.mapping_out);
        }

        // Factors into the units used from here on, % and kPa. Only an explicit fraction or mpa
        // scales; unchecked leaves the numbers as they are and leaves the suspicion to the row
        // checks.
        const double strain_factor = request.strain_unit == ImportRequest::StrainUnit::fraction ? 100.0 : 1.0;
        const double stress_factor = request.stress_unit == ImportRequest::StressUnit::mpa ? 1000.0 : 1.0;
        const double sign = request.compression_negative ? -1.0 : 1.0;
        std::vector<TableRow> rows;
        // Keeps the single worst disagreement between a given mean stress and the one from sigma1
        // and sigma3, over all rows and over both p and p'. An off of 0 means that nothing
        // disagreed, and the note in the report is then left out.
        struct MeanCheck {
            Quantity mean = p;
            int line = 0;
            double off = 0.0, given = 0.0, expected = 0.0, u = 0.0;
        } mean_check;
        // Of a triaxial test's first row, or as the request gives it; 0: none.
        double start_void_ratio = request.void_ratio;
        for (std::size_t i = first_row; i < lines.size(); ++i) {
            std::vector<std::string> cells = split_cells(lines[i].text, delimiter);
            if (!has_number(cells, delimiter)) continue; // units line, empty line, remark
            const int line = lines[i].number;
            // A cell beyond the last heading belongs to no column: a row that
            // slipped (a separator too many, or a value written twice) would
            // put its values under the wrong headings.
            drop_trailing_empty(cells);
            if (cells.size() > headings.size())
                fail_at(path, line,
                        std::to_string(cells.size()) + " cells under " + std::to_string(headings.size()) +
                            " headings (line " + std::to_string(heading_line) + "): the cell \"" +
                            cells[headings.size()] + "\" has no column; mend the row");
            Values values;
            for (int k = 0; k < quantity_count; ++k) {
                const int c = column[static_cast<std::size_t>(k)];
                // An unmapped quantity stays empty, which is how resolve knows it has to be worked
                // out. Cells in unused columns are not parsed here, so they may hold text.
                if (c < 0) continue;
                const std::string heading = column_label(headings, c);
                if (c >= static_cast<int>(cells.size())) fail_at(path, line, heading + ": missing value");
                const auto value = parse_cell(cells[static_cast<std::size_t>(c)], delimiter);
                if (!value)
                    fail_at(path, line,
                            heading + ": \"" + cells[static_cast<std::size_t>(c)] + "\" is not a number");
                // Both strains take the strain factor, everything else the stress factor. With
                // fractions and compression negative, -0.02 becomes -0.02 * 100 * -1 = 2 %; with
                // MPa, -0.3 becomes 300 kPa, while a u of 0.05 stays positive at 50 kPa.
                const bool strain = k == eps1 || k == epsv;
                // A pore pressure is a pressure in either sign convention.
                values[static_cast<std::size_t>(k)] =
                    *value * (strain ? strain_factor : stress_factor) * (k == u ? 1.0 : sign);
            }
            resolve(values);
            // Zero may be assumed only after the first resolve: sigma1 = 250 with sigma1' = 200
            // gives u = 50, which a zero set beforehand would have blocked. The second call then
            // carries u = 0 across, so a table of effective stresses alone still gets its totals.
            if (!values[u]) {
                values[u] = 0.0; // no pore pressure measured: drained, or given as total = effective
                resolve(values);
            }
            // sigma1 can be dereferenced because an oedometer table has sigma1 or sigma1', and u
            // is known by now. The row leaves the loop by continue, since it has no sigma3 to
            // demand and no mean stress to compare.
            if (oedometer) {
                // The ring holds the radius: the volumetric strain is the axial one.
                MeasuredRow row{0.0, *values[eps1], *values[eps1], *values[sigma1], 0.0};
                if (void_column >= 0) {
                    // A short row gives no value here instead of reading past its cells. The void
                    // ratio is required in each row and takes neither the strain factor nor the
                    // sign.
                    const auto e = void_column < static_cast<int>(cells.size())
                                       ? parse_cell(cells[static_cast<std::size_t>(void_column)], delimiter)
                                       : std::nullopt;
                    if (!e) fail_at(path, line, column_label(headings, void_column) + ": not a number");
                    row.void_ratio = *e;
                }
                rows.push_back({line, row});
                continue;
            }
            // Past this check both stresses hold a value, which the comparison and the row below
            // rely on. A table with q as its one stress fails here, since q fixes a difference and
            // no level.
            for (Quantity needed : {sigma1, sigma3})
                if (!values[needed])
                    fail_at(
                        path, line,
                        std::string("cannot work out ") + quantity_names[needed] +
                            ": give sigma1 and sigma3, or q with sigma3, p or p', or their effective values");
            // A mean-stress column beside sigma1 and sigma3 is not needed; it
            // is checked, since tables label p' as p (and the reverse).
            if (column[sigma1] >= 0 && column[sigma3] >= 0)
                for (const Quantity mean : {p, p_eff}) {
                    // Compares only a mean that the table gave; a derived one would agree by
                    // construction. resolve has left the given value untouched, so values[mean] is
                    // still the table's number after conversion.
                    if (column[mean] < 0) continue;
                    const double shift = mean == p ? 0.0 : *values[u];
                    const double expected = (*values[sigma1] + 2.0 * *values[sigma3]) / 3.0 - shift;
                    const double off = *values[mean] - expected;
                    if (std::fabs(off) > std::fabs(mean_check.off))
                        mean_check = {mean, line, off, *values[mean], expected, *values[u]};
                }
            // The void ratio e (not in %, whatever a heading's unit says) of
            // the first row: the state of the specimen at the start of shearing.
            if (rows.empty() && void_column >= 0) {
                const auto e = void_column < static_cast<int>(cells.size())
                                   ? parse_cell(cells[static_cast<std::size_t>(void_column)], delimiter)
                                   : std::nullopt;
                // The negated form also refuses NaN; 0 and 5 themselves are outside the range.
                if (!e || !(*e > 0.0 && *e < 5.0))
                    fail_at(path, line,
                            column_label(headings, void_column) +
                                ": the first row's void ratio is not a number between 0 and 5");
                // Replaces nothing the user gave, because a positive request value together with a
                // void-ratio column was refused earlier.
                start_void_ratio = *e;
            }
            // Without an epsv column the volumetric strain is recorded as 0. The source line
            // travels with the values so that later checks can name it.
            rows.push_back({line, MeasuredRow{*values[u], values[epsv] ? *values[epsv] : 0.0, *values[eps1],
                                              *values[sigma1], *values[sigma3]}});
        }
        if (rows.empty()) fail_file(path, "no row of numbers after the heading line");

        RowsSource source{path, column_label(headings, column[eps1]),
                          column[sigma3] >= 0 ? column_label(headings, column[sigma3])
                                              : std::string("sigma3 (worked out from the other stresses)")};
        // Taken before rows are dropped or thinned, so the report can tell how many were read.
        const std::size_t rows_read = rows.size();
        double back_pressure = 0.0;
        int dropped = 0;
        std::string thinned;
        LabTest kind = LabTest::oedometer;
        if (oedometer) {
            // The rows go up and down in stress (loading, unloading,
            // reloading): no row is a logger's step back, none is thinned.
            check_oedometer_test(source, rows, request.compression_negative,
                                 request.stress_unit != ImportRequest::StressUnit::unchecked);
            if (rows.size() > static_cast<std::size_t>(max_data_rows))
                fail_file(path, std::to_string(rows.size()) + " rows, more than the " +
                                    std::to_string(max_data_rows) +
                                    " a measured file holds; an oedometer record is not thinned (its rows "
                                    "turn in stress): shorten the table");
        } else {
            // The order matters from here: signs are checked on the stresses as converted, the
            // back pressure comes off next, and the kind of test is judged on what remains.
            check_signs(source, rows, request.compression_negative);
            if (request.back_pressure == ImportRequest::BackPressure::value)
                back_pressure = request.back_pressure_kpa;
            // Must be read before the back pressure is taken off, which changes the rows. With u =
            // 200 and sigma3 = 300 in the first row, that row becomes u = 0 and sigma3 = 100; the
            // effective stress is 100 both before and after.
            if (request.back_pressure == ImportRequest::BackPressure::first)
                back_pressure = rows.front().values.u;
            take_off_back_pressure(source, rows, back_pressure,
                                   request.stress_unit != ImportRequest::StressUnit::unchecked);
            kind = triaxial_kind(source, rows, request.strain_unit != ImportRequest::StrainUnit::unchecked);
            // The axial strain of an extension test runs negative. It is mirrored so that the
            // jitter and thinning steps meet a growing strain as in compression, and mirrored back
            // after them; the two calls must stay a pair or the file gets the wrong sign.
            if (kind == LabTest::extension) mirror_axial_strain(rows);
            dropped = drop_strain_jitter(source, rows);
            thinned = thin_rows(source, rows, request.thinning, max_data_rows);
            if (kind == LabTest::extension) mirror_axial_strain(rows);
        }
        std::vector<MeasuredRow> measured;
        measured.reserve(rows.size());
        for (const TableRow& row : rows) measured.push_back(row.values);
        // The first write to the output path. A table refused in the steps above therefore leaves
        // no file behind.
        write_experimental_file(request.out_path, request.height_mm, request.radius_mm, measured, kind,
                                start_void_ratio);

        report = "Imported " + std::to_string(rows.size()) + " rows of " + path + " into " + request.out_path;
        if (rows.size() != rows_read) report += " (" + std::to_string(rows_read) + " rows read)";
        report += "\n  specimen: height " + readable(request.height_mm) + " mm, radius " +
                  readable(request.radius_mm) + " mm";
        if (strain_factor != 1.0) report += "\n  strains read as fractions: times 100";
        if (stress_factor != 1.0) report += "\n  stresses read in MPa: times 1000";
        if (request.compression_negative) report += "\n  compression negative in the table: signs changed";
        // Stays silent when an effective stress has a column, because u may then have been worked
        // out as total minus effective.
        report += column[u] < 0 && column[sigma1_eff] < 0 && column[sigma3_eff] < 0 && column[p_eff] < 0
                      ? "\n  no pore pressure: u = 0"
                      : "";
        if (request.back_pressure != ImportRequest::BackPressure::none)
            report +=
                "\n  back pressure " + readable(back_pressure) + " kPa taken off u and the total stresses";
        if (dropped > 0)
            report += "\n  " + std::to_string(dropped) + (dropped == 1 ? " row" : " rows") +
                      " dropped where the axial strain stepped back within the logger's jitter (up to " +
                      readable(strain_jitter_absolute) + " % or " + readable(100.0 * strain_jitter_relative) +
                      " % of the strain reached)";
        if (!thinned.empty()) report += "\n  " + thinned;
        // 0.5 kPa or 0.5 %: beyond the rounding of a logger's columns.
        if (std::fabs(mean_check.off) > std::max(0.5, 0.005 * std::fabs(mean_check.expected))) {
            // Tests whether the column holds the other mean stress. With sigma1 = 300, sigma3 =
            // 150 and u = 50, p should be 200; if the column headed p gives 150, off is -50, other
            // is 200 - 50 = 150, and the note says it holds p'. For a p' column u is added
            // instead. These are values from before the back pressure was taken off, so they can
            // be compared with the table.
            const bool is_p = mean_check.mean == p;
            const double other =
                is_p ? mean_check.expected - mean_check.u : mean_check.expected + mean_check.u;
            report += "\n  note: " + column_label(headings, column[mean_check.mean]) + " is not " +
                      (is_p ? "(s1 + 2 s3)/3" : "(s1 + 2 s3)/3 - u") + " (line " +
                      std::to_string(mean_check.line) + ": " + readable(mean_check.given) + " against " +
                      readable(mean_check.expected) + " kPa)" +
                      (std::fabs(mean_check.given - other) <= std::max(0.5, 0.005 * std::fabs(other))
                           ? std::string("; it holds ") + (is_p ? "p'" : "p") + " instead"
                           : std::string()) +
                      "; not used, sigma1 and sigma3 are read";
        }
        if (kind == LabTest::extension)
            report += "\n  a triaxial extension test: axial strain and deviator negative";
        if (oedometer) {
            double largest = 0.0;
            for (const TableRow& row : rows) largest = std::max(largest, row.values.s1);
            report += "\n  an oedometer test: sigma1 up to " + readable(largest) +
                      " kPa, no sigma3 (columns 13 and 14 are 0); volumetric strain = axial strain";
            report += void_column >= 0
                          ? "; void ratio from " + column_label(headings, void_column) + " in column 6"
                          : "; no void ratio";
        } else {
            // Read from the final rows, so sigma3 and u are shown as written to the file, after
            // the back pressure and any thinning.
            report += "\n  first row: sigma3 " + readable(rows.front().values.s3) + " kPa, u " +
                      readable(rows.front().values.u) + " kPa; last axial strain " +
                      readable(rows.back().values.e1) + " %";
            if (start_void_ratio > 0.0)
                report += "\n  void ratio at the start of shearing e0 " + readable(start_void_ratio) + " (" +
                          (void_column >= 0 ? "first row of " + column_label(headings, void_column)
                                            : std::string("--void-ratio")) +
                          "), recorded on line 1";
            report += column[epsv] >= 0 ? "\n  volumetric strain in column 4"
                                        : "\n  no volumetric strain (column 4 is 0)";
        }
        report += "\n";
        return std::string();
    } catch (const KorvoError& error) {
        // Other exception types are not caught here and pass on to the caller.
        return error.what();
    }
}

} // namespace korvo
