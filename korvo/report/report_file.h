// The report file of an identification, of the kind its suffix tells:
// ".html" (or ".htm") one self-contained HTML file, ".pdf" a PDF of the
// same content (report_html.h, report_pdf.h). The batch mode's --report and
// the workbench's Report button both write it.
#pragma once

#include "report_content.h"

#include <string>

namespace korvo::window {

// Matches korvo::ReportWriter. False with error naming the file.
bool write_report(const ReportContent& content, const std::string& path, std::string& error);

} // namespace korvo::window
