// The report as a PDF (QPdfWriter, A4 portrait): the text part of the HTML
// report laid out in pages by Qt's text engine, then one page of vector
// figures per test (the four charts of the chart sheet) and, for a series,
// a page with the strength envelope.
#pragma once

#include "report_content.h"

#include <string>

namespace korvo::window {

// False with error naming the file when it cannot be written; an earlier
// file of that name is left as it was then.
bool write_report_pdf(const ReportContent& content, const std::string& path, std::string& error);

} // namespace korvo::window
