/*
 * Builds the report as one HTML string, section by section in a fixed order, from content it only
 * reads. Each section function returns a fragment of finished markup, so plain text is escaped
 * while a fragment is put together and not afterwards. Figures are drawn by Qt into memory and set
 * in the page as svg elements. The PDF writer asks for the same text without the figures.
 */
#include "report_html.h"

#include "chart_pictures.h"
#include "fit_measures.h"
#include "number_text.h"
#include "parameter_names.h"
#include "result_tables.h"
#include "workbench_charts.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <cmath>
#include <functional>

namespace korvo::window {

namespace {

// The plot's units, not its size on the page: svg_element drops the fixed size, so only the ratio
// of the two and their relation to the font size show.
constexpr int chart_width = 640;
constexpr int chart_height = 440;

// Working byte by byte keeps UTF-8 whole, because the bytes of a longer character are all above
// the ASCII range and match no case here. Text must pass through once only: a second pass would
// turn "&lt;" into "&amp;lt;". The single quote is left alone, so the result fits element text and
// attributes in double quotes.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string escaped(const QString& text) {
    return escaped(text.toStdString());
}

// A drawing as an inline <svg> element: the XML prologue dropped, the fixed
// size replaced by the container's width (the view box keeps the shape).
std::string svg_element(QSize size, const std::function<void(QPainter&)>& draw) {
    // The buffer must outlive the generator's use of it, and nothing touches the disk.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    {
        // The inner scope ends the painter before the buffer is read. The generator writes its
        // document out when painting ends, so reading earlier would give an incomplete drawing.
        QPainter painter(&generator);
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        draw(painter);
    }
    QString svg = QString::fromUtf8(buffer.data());
    const qsizetype start = svg.indexOf("<svg");
    // An XML prologue may not stand inside an HTML body. When no "<svg" is found, start is -1 and
    // the text stays as it is.
    if (start > 0) svg.remove(0, start);
    // The width of 570 counts only where the style sheet is not applied; within the report's
    // figures the style sets the width to 100%.
    svg.replace(QRegularExpression("<svg width=\"[^\"]*\" height=\"[^\"]*\""),
                "<svg width=\"570\" preserveAspectRatio=\"xMidYMid meet\"");
    return svg.toStdString();
}

// The dash for NaN or infinity is already markup, so the result goes into the page as it is;
// escaping it would show the entity's letters.
std::string number(double value, int decimals) {
    return std::isfinite(value) ? fixed(value, decimals) : std::string("&ndash;");
}

// Decimals that show a value of this size to about 4 significant digits.
int decimals_for(double value) {
    const double size = std::fabs(value);
    // Written as a negation so that NaN is caught together with zero. Either one, or infinity,
    // would give a logarithm that cannot be cast to int.
    if (!(size > 0.0) || !std::isfinite(size)) return 2;
    const int magnitude = static_cast<int>(std::floor(std::log10(size)));
    // For 123.4 the magnitude is 2, which gives one decimal; for 0.05 it is -2, which gives five.
    // 12345 would give -1 and is held at 0. The cap of 6 means that values below 0.001 show fewer
    // digits.
    return std::max(0, std::min(6, 3 - magnitude));
}

// Three significant digits as a plain decimal (a standard error).
std::string three_digits(double value) {
    const double size = std::fabs(value);
    // Zero and NaN give "0", but infinity passes this test, so the caller must check that the
    // value is finite, as values_section does.
    if (!(size > 0.0)) return "0";
    const int magnitude = static_cast<int>(std::floor(std::log10(size)));
    // 0.01234 has the magnitude -2, so it gets four decimals and reads 0.0123. 1234 keeps all its
    // whole digits, since decimals cannot go below 0.
    return fixed(value, std::max(0, std::min(9, 2 - magnitude)));
}

// sigma3' at the start of shearing: the first row's s3 less its pore pressure.
double initial_effective_confining(const KorvoState& s) {
    // Data is read from index 1, so one row is enough. A test without rows gives 0.0, which the
    // table shows as a number and not as a dash.
    if (s.maxData < 1) return 0.0;
    const auto& row = s.Data[1];
    return row[10] - row[11] - row[3];
}

// The classes determined, fair, poor and undetermined are not named elsewhere in the markup code:
// values_section uses the text from verdict_name as the class. A verdict whose name has no rule
// here would be shown without colour.
const char* style_sheet() {
    return R"(
body { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10.5pt; color: #111; margin: 2em auto;
       max-width: 60em; padding: 0 1em; }
h1 { font-size: 18pt; margin-bottom: 0.2em; }
h2 { font-size: 13.5pt; border-bottom: 1px solid #999; margin-top: 1.6em; }
h3 { font-size: 11.5pt; margin-bottom: 0.3em; }
table { border-collapse: collapse; margin: 0.4em 0 0.8em 0; }
th, td { border: 1px solid #bbb; padding: 2px 6px; text-align: left; vertical-align: top; }
th { background: #eee; font-weight: bold; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.meta { color: #444; font-size: 9.5pt; }
.determined { color: #063; font-weight: bold; }
.fair { color: #333; font-weight: bold; }
.poor { color: #a50; font-weight: bold; }
.undetermined { color: #b00; font-weight: bold; }
.figures { display: grid; grid-template-columns: minmax(0, 1fr) minmax(0, 1fr); gap: 0.6em; }
.figures svg, .envelope svg { display: block; width: 100%; height: auto; border: 1px solid #ddd; }
.envelope { max-width: 42em; }
section.test { break-before: page; page-break-before: always; }
figure { margin: 0; break-inside: avoid; page-break-inside: avoid; }
figcaption { font-size: 9pt; color: #333; }
code { font-size: 9.5pt; }
@page { size: A4; margin: 14mm 12mm; }
@media print { body { margin: 0; max-width: none; font-size: 9.5pt; } .figures { gap: 0.3em; } }
)";
}

// Anything that is neither oedometer nor extension is called compression. The oedometer returns
// early, so drainage is told for triaxial tests only.
std::string test_kind(const KorvoState& s) {
    if (s.lab_test == LabTest::oedometer) return "oedometer";
    const std::string kind = s.lab_test == LabTest::extension ? "triaxial extension" : "triaxial compression";
    return kind + (drained_test(s) ? ", drained" : ", undrained");
}

// The column widths are attributes of the header cells, which Qt's rich text also reads when the
// PDF writer lays out this markup.
std::string tests_section(const ReportContent& c) {
    std::string h =
        "<h2>Tests and conditions</h2>\n<table width=\"100%\">\n<tr><th width=\"114\">test</th>"
        "<th width=\"148\">kind</th><th width=\"51\">&sigma;<sub>3</sub> [kPa]</th>"
        "<th width=\"74\">&sigma;<sub>3</sub>&prime; at the start [kPa]</th>"
        "<th width=\"74\">specimen h &times; r [mm]</th><th width=\"63\">density &rho; [t/m&sup3;]</th>"
        "<th width=\"46\">rows</th></tr>\n";
    for (const KorvoState* s : c.tests) {
        // An oedometer's ring holds the specimen: it has no cell pressure.
        const bool oedometer = s->lab_test == LabTest::oedometer;
        // The density is the first of the identified values and so the same in every row. It shows
        // as a dash when the list is shorter than a full material line. The number of cells must
        // match the header above.
        h += "<tr><td>" + escaped(test_name(*s)) + "</td><td>" + test_kind(*s) + "</td><td class=\"n\">" +
             (oedometer ? std::string("&ndash;") : number(cell_pressure(*s), 1)) + "</td><td class=\"n\">" +
             (oedometer ? std::string("&ndash;") : number(initial_effective_confining(*s), 1)) +
             "</td><td class=\"n\">" + number(s->h, 1) + " &times; " + number(s->r, 1) +
             "</td><td class=\"n\">" +
             (c.values.size() >= material_values ? number(c.values[0], 2) : std::string("&ndash;")) +
             "</td><td class=\"n\">" + std::to_string(s->maxData) + "</td></tr>\n";
    }
    h += "</table>\n<p class=\"meta\">The density is the material line's (the measured file holds none). "
         "Files:";
    for (const KorvoState* s : c.tests)
        h += "<br>" + escaped(test_name(*s)) + ": measured <code>" + escaped(s->names.FullProbName) +
             "</code>, solver input <code>" + escaped(s->names.FullFEMname) + "</code>";
    h += "</p>\n";
    return h;
}

// Matches by short name and not by position, so the findings may leave parameters out or come in
// another order. Null means either that no analysis was made or that it has no entry for this
// parameter; otherwise the pointer is into c and lives as long as c does.
const ParameterFinding* finding_of(const ReportContent& c, int parameter) {
    if (!c.identifiability_made) return nullptr;
    for (const ParameterFinding& f : c.identifiability.parameters)
        if (f.name == parameter_short_names[parameter]) return &f;
    return nullptr;
}

// One pass over the parameters sorts them: those with a range to search become table rows, the
// others join the list of fixed values. Remarks met on the way are gathered and printed under the
// table, so the rows stay short.
std::string values_section(const ReportContent& c) {
    std::string h = "<h2>Identified values</h2>\n";
    h += "<p>Objective of the best candidate: <b>" + number(c.objective, 3) + "</b> (larger is better).";
    // With a single start there is nothing to compare, so the sentence is left out.
    if (c.identifiability_made && c.identifiability.starts > 1)
        h += " Starts: " + std::to_string(c.identifiability.starts) + ", of which " +
             std::to_string(c.identifiability.starts_within) + " ended within a tenth of the best objective.";
    h += "</p>\n";
    if (c.identifiability_made && c.identifiability.misfit_dominated)
        h += "<p><b>The model cannot follow these curves closer than " +
             number(c.identifiability.misfit_percent, 1) + " % " + escaped(c.identifiability.misfit_scale) +
             ";</b> the standard errors describe the fit, not the noise of the measurement.</p>\n";
    if (c.identifiability_made && !c.identifiability.note.empty())
        h += "<p><b>" + escaped(c.identifiability.note) + "</b></p>\n";
    if (c.identifiability_made && !c.identifiability.held.empty())
        h += "<p>" + escaped(c.identifiability.held) + ".</p>\n";
    h += "<table width=\"100%\">\n<tr><th width=\"128\">parameter</th><th width=\"34\">unit</th>"
         "<th width=\"50\">value</th><th width=\"84\">search range</th><th width=\"60\">standard error</th>"
         "<th width=\"40\">% of range</th><th width=\"56\">starts' spread [% of range]</th>"
         "<th width=\"78\">verdict</th></tr>\n";
    std::string fixed_values, remarks;
    // Stops at the shorter of the two, so a short value list gives fewer rows and values beyond
    // max_parameters are ignored.
    for (int i = 0; i < max_parameters && static_cast<std::size_t>(i) < c.values.size(); ++i) {
        const std::string long_name = parameter_names[i];
        // Takes the text in brackets out of a name: in "ab (cde)" the match is at 2, so 3
        // characters are taken from position 4, giving "cde". The 3 subtracted are the space and
        // the two brackets, so the closing bracket must be the last character. A name without " ("
        // is used whole.
        const std::size_t open = long_name.find(" (");
        const std::string meaning =
            open == std::string::npos ? long_name : long_name.substr(open + 2, long_name.size() - open - 3);
        // A value with no range, or whose range has equal ends, counts as held fixed: 5 to 5 is
        // fixed, 5 to 6 is free.
        const bool has_range = static_cast<std::size_t>(i) < c.ranges.size();
        const bool free = has_range && c.ranges[static_cast<std::size_t>(i)].second >
                                           c.ranges[static_cast<std::size_t>(i)].first;
        const double value = c.values[static_cast<std::size_t>(i)];
        // The leading space is for the running list of fixed values, where a unit of "-" is left
        // out; the table cell prints the unit as it stands.
        const std::string unit =
            std::string(parameter_units[i]) == "-" ? "" : std::string(" ") + parameter_units[i];
        if (!free) {
            // The unit is escaped here because the finished list is added to the page as markup.
            fixed_values += std::string(fixed_values.empty() ? "" : ", ") + parameter_short_names[i] + " " +
                            plain_decimal(value) + escaped(unit);
            continue;
        }
        h += "<tr><td><b>" + std::string(parameter_short_names[i]) + "</b> " + escaped(meaning) +
             "</td><td>" + escaped(std::string(parameter_units[i])) + "</td><td class=\"n\">" +
             number(value, decimals_for(value)) + "</td><td class=\"n\">" +
             plain_decimal(c.ranges[static_cast<std::size_t>(i)].first) + " &ndash; " +
             plain_decimal(c.ranges[static_cast<std::size_t>(i)].second) + "</td>";
        const ParameterFinding* f = finding_of(c, i);
        if (f != nullptr) {
            std::string remark;
            // Each part ends in "; " so that they can be joined in any combination.
            if (f->at_bound) remark += "at a bound of the search range; ";
            // Differences that agree within the solver's scatter say nothing.
            if (f->mismatch_percent > scatter_mismatch_percent)
                remark += "forward and backward differences differ by " + fixed(f->mismatch_percent, 0) +
                          " % (the response is not smooth there, or the solver's scatter dominates); ";
            if (!f->note.empty()) remark += f->note + "; ";
            // Cuts the last "; " off. With no parts the text is empty, and the size test keeps the
            // subtraction from wrapping.
            if (remark.size() >= 2) remark.resize(remark.size() - 2);
            if (!remark.empty()) remarks += "<li><b>" + f->name + "</b>: " + escaped(remark) + "</li>\n";
            const std::string verdict = verdict_name(f->verdict);
            // A standard error that is not finite gives a dash without the plus-minus sign. A
            // negative spread also gives a dash, so a true spread of 0 still shows as 0.0.
            h += "<td class=\"n\">" +
                 (std::isfinite(f->std_error) ? "&plusmn; " + three_digits(f->std_error)
                                              : std::string("&ndash;")) +
                 "</td><td class=\"n\">" + number(f->percent_of_range, 1) + "</td><td class=\"n\">" +
                 (f->spread_percent >= 0.0 ? number(f->spread_percent, 1) : std::string("&ndash;")) +
                 "</td><td class=\"" + verdict + "\">" + verdict + "</td>";
        } else {
            // Four cells, as in the analysed case, to fill the eight columns of the header.
            h += "<td></td><td></td><td></td><td>not analysed</td>";
        }
        h += "</tr>\n";
    }
    h += "</table>\n";
    if (!fixed_values.empty()) h += "<p>Held fixed (not searched): " + fixed_values + ".</p>\n";
    if (!remarks.empty()) h += "<ul class=\"meta\">\n" + remarks + "</ul>\n";
    if (c.identifiability_made) {
        // first and second are positions in the list of findings, not parameter numbers, and they
        // are used without a check, so they must lie within it.
        for (const CorrelatedPair& pair : c.identifiability.correlated)
            h += "<p>Not separable: <b>" + escaped(c.identifiability.parameters[pair.first].name) +
                 "</b> and <b>" + escaped(c.identifiability.parameters[pair.second].name) +
                 "</b> (correlation r = " + fixed(pair.r, 3) +
                 "): the data fix a combination of the two, not each.</p>\n";
        // The limits 2, 10 and 25 are plain text here, while the verdicts come ready-made in the
        // findings. If the limits used for them change, this sentence must change too.
        h += "<p class=\"meta\">Standard errors from the Jacobian of the weighted residuals (" +
             std::to_string(c.identifiability.residual_count) + " residuals, lag-1 autocorrelation " +
             fixed(c.identifiability.autocorrelation, 2) + ", errors inflated &times;" +
             fixed(c.identifiability.inflation, 2) +
             "). Verdict by the standard error in % of the search range: up to 2 determined, up to 10 fair, "
             "up to 25 poor, above undetermined.</p>\n";
    } else {
        h += "<p class=\"meta\">The identifiability analysis was not run: no standard errors or "
             "verdicts.</p>\n";
    }
    return h;
}

bool any_oedometer(const ReportContent& c) {
    for (const KorvoState* s : c.tests)
        if (s->lab_test == LabTest::oedometer) return true;
    return false;
}

// An empty list gives false, not the true that the loop alone would suggest. pairs_text asks
// any_oedometer first, so a report without tests gets the triaxial wording.
bool every_oedometer(const ReportContent& c) {
    for (const KorvoState* s : c.tests)
        if (s->lab_test != LabTest::oedometer) return false;
    return !c.tests.empty();
}

// Which rows the objective pairs, for the kinds of test in the report.
std::string pairs_text(const ReportContent& c) {
    const std::string triaxial = "every simulated row beside the first measured row at or above its axial strain";
    const std::string oedometer = "every measured row beside the simulated axial strain at its sigma1 on the same "
                                  "loading, unloading or reloading branch";
    if (!any_oedometer(c)) return triaxial;
    if (every_oedometer(c)) return oedometer;
    return "of a triaxial test " + triaxial + "; of an oedometer test " + oedometer;
}

std::string fit_section(const ReportContent& c) {
    std::string h = "<h2>How well each test is fitted</h2>\n<p>Root mean square of the simulated less the "
                    "measured values over the pairs the objective scores (" +
                    pairs_text(c) + ").</p>\n<table width=\"100%\">\n<tr><th>test</th>";
    // The same condition guards the cell in each row below; if the two differed, the columns would
    // shift. The size check also keeps the index into test_objectives within range.
    if (c.test_objectives.size() == c.tests.size() && c.tests.size() > 1) h += "<th>objective</th>";
    h += "<th>peak deviator [kPa]</th><th>RMS q [kPa]</th><th>RMS q [% of peak]</th><th>RMS s1/s3 [-]</th>"
         "<th>RMS u [kPa]</th><th>RMS s1&prime;/s3&prime; [-]</th><th>RMS &epsilon;v "
         "[%]</th><th>RMS &epsilon;<sub>1</sub> [%]</th><th>pairs</th></tr>\n";
    for (std::size_t t = 0; t < c.tests.size(); ++t) {
        const KorvoState& s = *c.tests[t];
        // An oedometer test has no deviator to speak of.
        const double peak = s.lab_test == LabTest::oedometer ? NAN : measured_peak_deviator(s);
        const FitMeasure q = fit_measure(s, FitQuantity::deviator);
        h += "<tr><td>" + escaped(test_name(s)) + "</td>";
        if (c.test_objectives.size() == c.tests.size() && c.tests.size() > 1)
            h += "<td class=\"n\">" + number(c.test_objectives[t], 3) + "</td>";
        // The test on peak is false for zero and for the oedometer's NAN, so there is no division
        // by zero and a dash appears. An RMS of 5 on a peak of 200 reads 2.50.
        h += "<td class=\"n\">" + number(peak, 1) + "</td><td class=\"n\">" + number(q.rms, 2) +
             "</td><td class=\"n\">" + number(peak > 0.0 ? 100.0 * q.rms / peak : NAN, 2) + "</td>";
        // The order must follow the header's columns. Pore pressure gets two decimals, the ratios
        // and the strain three.
        for (FitQuantity quantity : {FitQuantity::stress_ratio, FitQuantity::pore_pressure,
                                     FitQuantity::effective_stress_ratio, FitQuantity::volumetric_strain}) {
            const FitMeasure m = fit_measure(s, quantity);
            h += "<td class=\"n\">" + number(m.rms, quantity == FitQuantity::pore_pressure ? 2 : 3) + "</td>";
        }
        // An oedometer test is scored on its axial strain alone: its pairs are those.
        const FitMeasure e1 = fit_measure(s, FitQuantity::axial_strain);
        h += "<td class=\"n\">" + number(e1.rms, 3) + "</td><td class=\"n\">" +
             std::to_string(s.lab_test == LabTest::oedometer ? e1.pairs : q.pairs) + "</td></tr>\n";
    }
    h += "</table>\n<p class=\"meta\">&ndash;: not compared (a drained test has no pore pressure; the "
         "simulated "
         "volumetric strain is computed with <code>--volumetric</code> only).</p>\n";
    return h;
}

std::string figures_section(const ReportContent& c) {
    std::string h;
    // Indexed by chart number, so the order must be that of the charts, and test_chart_count_of
    // may not exceed the entries: four here, two in the oedometer's list.
    static const char* const captions[] = {
        "Deviator q = &sigma;<sub>1</sub> &minus; &sigma;<sub>3</sub> against axial strain",
        "Volumetric strain (drained) or pore pressure (undrained) against axial strain",
        "Stress path q against p&prime; = (&sigma;<sub>1</sub>&prime; + 2&sigma;<sub>3</sub>&prime;) / 3",
        "Stress ratio against axial strain"};
    static const char* const oedometer_captions[] = {
        "Axial strain &epsilon;<sub>1</sub> against &sigma;<sub>1</sub> on a log scale: loading, unloading "
        "and reloading",
        "Void ratio e against &sigma;<sub>1</sub> on a log scale"};
    for (const KorvoState* s : c.tests) {
        h += "<section class=\"test\">\n<h2>Figures: " + escaped(test_title(*s)) +
             "</h2>\n"
             "<p class=\"meta\">Measured values as rings, the best candidate's simulation as lines.</p>\n"
             "<div class=\"figures\">\n";
        const bool oedometer = s->lab_test == LabTest::oedometer;
        for (int chart = 0; chart < test_chart_count_of(*s); ++chart) {
            // Chart 1 of an oedometer test is the void ratio; without measured ones it is skipped
            // and the section holds a single figure.
            if (oedometer && chart == 1 && !measured_void_ratios(*s)) continue;
            // The drawing and the caption are markup already and are not escaped.
            h += "<figure>" + chart_svg(*s, chart) + "<figcaption>" +
                 (oedometer ? oedometer_captions[chart] : captions[chart]) + "</figcaption></figure>\n";
        }
        h += "</div>\n</section>\n";
    }
    // A series means at least two tests; a single one gets no envelope.
    if (c.tests.size() > 1) {
        h += "<section class=\"test\">\n<h2>Strength envelope of the series</h2>\n<p>Each test's measured "
             "peak "
             "and end of test in the p&prime;&ndash;q plane, with the Mohr&ndash;Coulomb lines of the "
             "identified "
             "peak and residual strengths in triaxial compression.</p>\n<figure class=\"envelope\">" +
             envelope_svg(c) + "</figure>\n</section>\n";
    }
    return h;
}

// The section appears even when empty, so a reader sees that there were no remarks.
std::string remarks_section(const ReportContent& c) {
    std::string h = "<h2>Remarks</h2>\n";
    if (c.remarks.empty()) return h + "<p>None.</p>\n";
    h += "<ul>\n";
    for (const std::string& remark : c.remarks) h += "<li>" + escaped(remark) + "</li>\n";
    return h + "</ul>\n";
}

} // namespace

std::string chart_svg(const KorvoState& state, int chart) {
    // Capturing by reference is sound because svg_element calls the function before it returns.
    return svg_element(QSize(chart_width, chart_height), [&](QPainter& painter) {
        QFont font = painter.font();
        // A size in pixels ties the text to the drawing's own units, so it scales with the
        // picture.
        font.setPixelSize(14);
        painter.setFont(font);
        // Leaves 4 units free on each side, so the plot is 632 by 432.
        draw_plot(painter, QRectF(4, 4, chart_width - 8, chart_height - 8),
                  test_plot(state, static_cast<TestChart>(chart)));
    });
}

std::string envelope_svg(const ReportContent& c) {
    // Null tells the drawing that no full material line exists. Otherwise the pointer borrows from
    // c.values, which must not change while the sheet is drawn.
    const double* parameters = c.values.size() >= material_values ? c.values.data() : nullptr;
    return svg_element(envelope_sheet_size(),
                       [&](QPainter& painter) { draw_envelope_sheet(painter, c.tests, parameters); });
}

std::string report_html(const ReportContent& c, bool with_figures) {
    // Held in a local to the end of the function, so that what it owns outlives every drawing.
    // chart_svg and envelope_svg do not do this, so a direct caller must have an application
    // running, as Qt needs one for fonts.
    const std::unique_ptr<QGuiApplication> application = ensure_gui_application();
    std::string title = "Identification report";
    if (!c.tests.empty()) {
        title += ": ";
        for (std::size_t t = 0; t < c.tests.size(); ++t)
            title += (t > 0 ? ", " : "") + test_name(*c.tests[t]).toStdString();
    }
    // The title holds test names and is therefore escaped in both places; the style sheet goes in
    // raw, as entities are not decoded inside a style element.
    std::string h = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                    escaped(title) + "</title>\n<style>" + style_sheet() + "</style>\n</head>\n<body>\n";
    h += "<h1>" + escaped(title) + "</h1>\n<p class=\"meta\">Made " + escaped(c.created) + " by <code>" +
         escaped(c.command) + "</code><br>GA settings: <code>" + escaped(c.ga_path) + "</code></p>\n";
    h += tests_section(c);
    h += values_section(c);
    h += fit_section(c);
    h += remarks_section(c);
    if (with_figures) h += figures_section(c);
    h += "</body>\n</html>\n";
    return h;
}

} // namespace korvo::window
