// The kinds of picture and report file korvo writes, told by the file's suffix
// (case-insensitive): ".png" a raster image, ".svg" a vector drawing for the
// web and for editing, ".pdf" a vector page for print. A name with any other
// suffix is refused before anything runs, so that no file ever holds data of
// another kind than its name says.
#pragma once

#include <string>

namespace korvo {

enum class PictureFormat { png, svg, pdf, unknown };

PictureFormat picture_format(const std::string& path);

// "" when the path names a picture korvo writes, else the message that
// names the file and the suffixes it accepts; option is the option that
// gave the path ("--plot").
std::string picture_path_problem(const std::string& path, const std::string& option);

// Reports (--report): ".html" or ".htm" one self-contained HTML file, ".pdf"
// a PDF of the same content.
enum class ReportFormat { html, pdf, unknown };

ReportFormat report_format(const std::string& path);

// "" when path names a report korvo writes, else the message naming the
// file and the suffixes it accepts.
std::string report_path_problem(const std::string& path);

} // namespace korvo
