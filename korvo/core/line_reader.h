// Reading one text line as a record of numbers, so that a record's length
// (how many numbers it holds) is known instead of running across line ends.
#pragma once

#include "text_scanner.h"

namespace korvo {

enum class LineRead {
    numbers,    // the line held only numbers (count may be 0 for a blank line)
    not_number, // a token on the line is not a number; the line is consumed
    too_many,   // more than cap numbers; the line is consumed
    end,        // no line left
};

// Reads the numbers of the current line into out[0..count-1] and consumes
// the line with its end.
LineRead read_number_line(textio::TextScanner& scan, double* out, int cap, int& count);

} // namespace korvo
