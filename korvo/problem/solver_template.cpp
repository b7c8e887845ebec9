#include "solver_template.h"

#include "parameter_names.h"

#include "korvo_error.h"
#include "number_text.h"
#include "text_scanner.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace korvo {

namespace {

// A line is carried into every trial input as it stands; one too long to
// carry whole would reach the solver cut, so it is refused instead.
std::string read_text_line(textio::TextScanner& scan, const std::string& path) {
    // Taken before the read, which moves the scanner on, so that a message names the line that was
    // too long.
    const int line = scan.line();
    // Room for one character beyond the limit and the terminator: without the extra one, a line
    // that is too long would be cut to the limit and pass the check below.
    char buffer[passive_line_length + 2];
    // When there is no line to read the result is an empty string, not an error.
    if (!scan.read_line(buffer, sizeof buffer)) return std::string();
    const std::string text = buffer;
    if (text.size() > static_cast<std::size_t>(passive_line_length))
        fail_at(path, line, "longer than " + std::to_string(passive_line_length) + " characters");
    return text;
}

// The line number is used only in the message; the value is read from wherever the scanner stands.
double need_real(textio::TextScanner& scan, const std::string& path, int line, const char* what) {
    double value = 0.0;
    if (scan.read_double(value) != textio::Scan::ok) fail_at(path, line, std::string("expected ") + what);
    return value;
}

long long need_integer(textio::TextScanner& scan, const std::string& path, int line, const char* what) {
    long long value = 0;
    if (scan.read_integer(value) != textio::Scan::ok) fail_at(path, line, std::string("expected ") + what);
    return value;
}

void skip_lines(textio::TextScanner& scan, int count) {
    for (int i = 0; i < count; ++i) scan.skip_line();
}

} // namespace

TemplateRead read_solver_template(KorvoState& s, const std::string& path) {
    {
        OpenFile file(path, "r");
        textio::TextScanner scan(open_for_reading(file, path));
        for (int i = 1; i <= 5; ++i)
            s.FEMPassiveData[static_cast<std::size_t>(i)] = read_text_line(scan, path);
        // FEMActiveData[1] is the set number and the parameters start at [2], an offset that
        // trial_optional_values and trial_input_text rely on.
        for (int i = 1; i <= material_values + 1; ++i) {
            const std::string what =
                "material value " + std::to_string(i) + " of 19 (set number and 18 parameters)";
            s.FEMActiveData[static_cast<std::size_t>(i)] = need_real(scan, path, 6, what.c_str());
        }
        // Up to 9 optional values after the 18, to the line's end.
        s.FEMOptionalData.clear();
        while (!scan.at_line_end()) {
            // Checked before the read, so a full list followed by one more value is refused, not
            // cut short.
            if (s.FEMOptionalData.size() == max_optional_material_values)
                fail_at(path, 6,
                        "more than " + std::to_string(max_optional_material_values) +
                            " material values after the 18");
            const std::string what = "material value " + std::to_string(s.FEMOptionalData.size() + 19) +
                                     " (an optional value after the 18) as a number";
            s.FEMOptionalData.push_back(need_real(scan, path, 6, what.c_str()));
        }
        scan.skip_line();
        for (int i = 6; i <= passive_lines; ++i)
            s.FEMPassiveData[static_cast<std::size_t>(i)] = read_text_line(scan, path);
    }

    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    skip_lines(scan, 11);
    // The values around ITmax are not stored; reading them checks that they are numbers and brings
    // the scanner to the iteration limit.
    need_real(scan, path, 12, "ViolCrit");
    need_real(scan, path, 12, "CritLimit");
    need_real(scan, path, 12, "SStol");
    need_integer(scan, path, 12, "SSmax (an integer)");
    need_real(scan, path, 12, "ErrTol");
    const long long itmax = need_integer(scan, path, 12, "ITmax (an integer)");
    need_real(scan, path, 12, "OverRelax");
    // read_control_count caps a run's iterations at 65535. With the limit no higher than that, a
    // capped count still fails the ITR < ITRmax test in compute_objective. A limit of 0 leaves
    // every run unscored.
    if (itmax < 0 || itmax > 65535) fail_at(path, 12, "iteration limit out of range 0..65535");
    s.ITRmax = static_cast<int>(itmax);
    scan.skip_line();
    skip_lines(scan, 4);
    TemplateRead read;
    read.monitor_count = need_integer(scan, path, 17, "the number of monitored nodes");
    read.monitor_node = need_integer(scan, path, 17, "the first monitored node");
    s.MonitorNode = static_cast<int>(read.monitor_node);
    read.monitor_nodes.push_back(s.MonitorNode);
    // The solver follows at most ten nodes and refuses more.
    const long long listed =
        read.monitor_count < max_monitored_nodes ? read.monitor_count : max_monitored_nodes;
    // Starts at 2 because the first node is already in the list; a count of 1 or less adds
    // nothing. monitor_count itself keeps the number as written, even above the cap.
    for (long long m = 2; m <= listed; ++m) {
        const std::string what = "monitored node " + std::to_string(m) + " of " + std::to_string(listed);
        read.monitor_nodes.push_back(static_cast<int>(need_integer(scan, path, 17, what.c_str())));
    }
    s.MonitorNodes = read.monitor_nodes;
    return read;
}

// Starts from the template's optional values and lays the candidate's over them. With
// FEMActiveCount at 20, indices 18 and 19 are taken from FEMActiveData[20] and [21] and become
// optional values 0 and 1. With 18 or fewer the template's values come back unchanged.
std::vector<double> trial_optional_values(const KorvoState& s) {
    std::vector<double> values = s.FEMOptionalData;
    constexpr std::size_t e0 = void_ratio_parameter - material_values;
    // A void ratio above 0 in the template takes precedence over the candidate's value and the
    // measured one.
    const bool own_void_ratio = values.size() > e0 && values[e0] > 0.0;
    for (int index = material_values; index < s.FEMActiveCount && index < max_parameters; ++index) {
        const std::size_t optional = static_cast<std::size_t>(index - material_values);
        if (optional == e0 && own_void_ratio) continue;
        double value = s.FEMActiveData[static_cast<std::size_t>(index + 2)];
        // e0 above 0 in a candidate switches the state law on with the
        // specimen's own void ratio, the one its measured file records (none
        // recorded: 0, the law off for that test).
        if (optional == e0 && value > 0.0) value = s.MeasuredVoidRatio;
        // Positions are visited in rising order from 0, and one is skipped only if it already
        // exists, so push_back always lands at index optional.
        if (optional < values.size())
            values[optional] = value;
        else
            values.push_back(value);
    }
    return values;
}

// Puts the lines together in the order they were read: five passive lines, the material line, then
// the remaining passive lines.
std::string trial_input_text(const KorvoState& s) {
    std::string text;
    for (int i = 1; i <= 5; ++i) text += s.FEMPassiveData[static_cast<std::size_t>(i)] + "\n";
    text += fixed_width(s.FEMActiveData[1], 3, 0);
    // Fields of 12 characters; a value that fills its field (a pore-fluid
    // stiffness of 1E+7 kPa and more) gets a space before it all the same,
    // so that the solver, which reads the line number by number, never reads
    // two values as one.
    auto field = [&text](double value, int decimals) {
        // With three decimals 10000000.000 takes all 12 characters; with the six used for optional
        // values, 10000.000000 already does.
        const std::string number = fixed_width(value, 12, decimals);
        if (number[0] != ' ') text += ' ';
        text += number;
    };
    for (int i = 2; i <= material_values + 1; ++i) field(s.FEMActiveData[static_cast<std::size_t>(i)], 3);
    for (double v : trial_optional_values(s)) field(v, 6);
    text += "\n";
    for (int i = 6; i <= passive_lines; ++i) text += s.FEMPassiveData[static_cast<std::size_t>(i)] + "\n";
    return text;
}

// The target is replaced only by a rename after the new text is completely written and closed, so
// a failed write leaves the previous trial input in place. The temporary file lies beside the
// target, which keeps the rename within one folder.
void SaveINP(const KorvoState& s, const std::string& path) {
    const std::string text = trial_input_text(s);
    const std::string temporary = path + ".tmp";
    {
        OpenFile file(temporary, "w");
        if (!file)
            fail_file(temporary, std::string("cannot create the trial input: ") + std::strerror(errno));
        const bool written = file.put(text);
        // close comes first in the condition so that it runs even after a failed put, before the
        // file is removed.
        if (!file.close() || !written) {
            std::remove(temporary.c_str());
            fail_file(temporary, "cannot write the trial input: " + file.failure());
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved at once, because std::remove may change errno before the message is built.
        const int error = errno;
        std::remove(temporary.c_str());
        fail_file(path, std::string("cannot replace the trial input: ") + std::strerror(error));
    }
}

void keep_original(const std::string& path) {
    const std::string original = path + ".orig";
    // An existing copy is never overwritten, so later calls cannot replace the first template kept
    // with a changed one.
    if (access(original.c_str(), F_OK) == 0) return;
    OpenFile in(path, "rb");
    if (!in) fail_file(path, std::string("cannot open the template to keep it: ") + std::strerror(errno));
    OpenFile out(original, "wb");
    if (!out)
        fail_file(original, std::string("cannot create the copy of the template: ") + std::strerror(errno));
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, in.get());
        if (n > 0 && !out.put(std::string(buffer, n))) ok = false;
        // A short read means the end of the file or a read error; the ferror check below tells
        // them apart.
        if (n < sizeof buffer) break;
    }
    if (std::ferror(in.get())) ok = false;
    if (!out.close() || !ok) {
        // A partial copy must not stay behind: the next call would find it and take it for the
        // kept original.
        std::remove(original.c_str());
        fail_file(original, "cannot write the copy of the template: " + out.failure());
    }
}

} // namespace korvo
