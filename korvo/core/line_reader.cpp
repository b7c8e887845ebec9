/*
 * Takes numbers off the scanner until its line number changes, so a record ends with its line even
 * though skipping blanks runs past it.
 */
#include "line_reader.h"

namespace korvo {

LineRead read_number_line(textio::TextScanner& scan, double* out, int cap, int& count) {
    count = 0;
    if (scan.at_end()) return LineRead::end;
    const int line = scan.line();
    for (;;) {
        scan.skip_blanks();
        // Skipping blanks crosses the line end; the record ends there.
        if (scan.at_end() || scan.line() != line) return LineRead::numbers;
        double value = 0.0;
        if (scan.read_double(value) != textio::Scan::ok) {
            scan.skip_line();
            return LineRead::not_number;
        }
        // Tested only once another number has been read: with cap 3, a line of exactly three still
        // returns numbers.
        if (count == cap) {
            scan.skip_line();
            return LineRead::too_many;
        }
        out[count++] = value;
    }
}

} // namespace korvo
