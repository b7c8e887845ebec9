/*
 * Tells the kind of a picture or report file from its name alone; no file is opened. Both kind
 * functions cut the directory off and compare the suffix without regard to case. The two problem
 * functions turn an unknown kind into a message, so a path is accepted when the returned text is
 * empty.
 */
#include "picture_format.h"

#include <cctype>

namespace korvo {

namespace {

// Only text is lowered, so ending must be given in lower case: "A.PNG" matches ".png", while an
// ending of ".PNG" would match nothing.
bool ends_with_folded(const std::string& text, const std::string& ending) {
    // The sizes are unsigned; without this test the index below would wrap round for a short text.
    if (text.size() < ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - ending.size() + i])) != ending[i])
            return false;
    return true;
}

} // namespace

PictureFormat picture_format(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A bare ".png" names no file.
    if (name.size() <= 4) return PictureFormat::unknown;
    if (ends_with_folded(name, ".png")) return PictureFormat::png;
    if (ends_with_folded(name, ".svg")) return PictureFormat::svg;
    if (ends_with_folded(name, ".pdf")) return PictureFormat::pdf;
    return PictureFormat::unknown;
}

std::string picture_path_problem(const std::string& path, const std::string& option) {
    if (picture_format(path) != PictureFormat::unknown) return std::string();
    return option + " " + path + ": the picture's kind is told by its suffix: .png, .svg or .pdf";
}

ReportFormat report_format(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Each length is that of the suffix itself, so a bare ".html" stays unknown.
    if (name.size() > 5 && ends_with_folded(name, ".html")) return ReportFormat::html;
    if (name.size() > 4 && ends_with_folded(name, ".htm")) return ReportFormat::html;
    if (name.size() > 4 && ends_with_folded(name, ".pdf")) return ReportFormat::pdf;
    return ReportFormat::unknown;
}

std::string report_path_problem(const std::string& path) {
    if (report_format(path) != ReportFormat::unknown) return std::string();
    return "--report " + path + ": the report's kind is told by its suffix: .html or .pdf";
}

} // namespace korvo
