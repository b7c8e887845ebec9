/*
 * Writes the report in the kind that the path's suffix asks for. A refused suffix ends the call
 * before any content is made, a PDF is left wholly to its own writer, and HTML is built in memory
 * and written here.
 */
#include "report_file.h"

#include "picture_format.h"

#include "report_html.h"
#include "report_pdf.h"

#include <QFile>

namespace korvo::window {

bool write_report(const ReportContent& content, const std::string& path, std::string& error) {
    if (!report_path_problem(path).empty()) {
        error = report_path_problem(path);
        return false;
    }
    if (report_format(path) == ReportFormat::pdf) return write_report_pdf(content, path, error);
    const std::string html = report_html(content);
    QFile file(QString::fromStdString(path));
    // QFile buffers its writes, so a failure may show only at the flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(html.data(), static_cast<qint64>(html.size())) != static_cast<qint64>(html.size()) ||
        !file.flush()) {
        error = path + ": cannot write the report: " + file.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace korvo::window
