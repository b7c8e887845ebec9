// The workbench's files: a test or a working folder opened (with how the
// folder scores its test, identification_choices.h), a laboratory table
// imported, a working folder made for a measured test, a test added to a
// series, the search ranges and an identifiability table read.
#include "workbench_window.h"

#include "chart_pictures.h"
#include "engine_files.h"
#include "identifiability_run.h"
#include "identification_choices.h"
#include "import_table.h"
#include "job_folders.h"
#include "korvo_error.h"
#include "new_test.h"
#include "parameter_bars.h"
#include "parameter_names.h"
#include "qt_text.h"
#include "workbench_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sched.h>

namespace korvo::window {

bool WorkbenchWindow::open_test(const QString& experimental, const QString& solver_input,
                                const QString& ga_file) {
    if (running()) {
        log("Open ignored: the identification is running.");
        return false;
    }
    // A fresh loop for the new files: the open buttons of one loop read a
    // test only once.
    make_logic();
    bool ok = true;
    call_logic([&] {
        ok = logic_->ButtonOpenTClick(experimental.toStdString()) &&
             logic_->ButtonOpenFClick(solver_input.toStdString()) &&
             logic_->ButtonOpenGClick(ga_file.toStdString());
    });
    if (!ok) {
        report(MessageKind::error, "could not open the test (see above)");
        return false;
    }
    exp_ = experimental;
    fem_ = solver_input;
    ga_ = ga_file;
    history_.clear();
    shown_.fill(0.0);
    shown_objective_ = 0.0;
    load_ranges();
    // How --new-test chose to score the test, so that Start runs what the
    // command it printed runs; without its file, an undrained test (a
    // pore-fluid stiffness to search) is scored on effective stresses.
    try {
        const std::string path = choices_path(experimental.toStdString());
        IdentificationChoices choices = default_choices(ranges_);
        const bool remembered = read_choices(path, choices);
        effective_->setChecked(choices.effective);
        if (remembered) volumetric_->setChecked(choices.volumetric);
        starts_ = choices.starts;
        log(QString("Scored %1: %2%3, %4 start(s)")
                .arg(remembered ? "as " + qs(path) + " says" : QString("by the GA file's ranges"),
                     choices.effective ? "effective stresses" : "total stresses",
                     choices.volumetric ? " and the volumetric strain" : "")
                .arg(starts_));
    } catch (const KorvoError& error) {
        starts_ = 1;
        report(MessageKind::error, error.what());
    }
    files_->setText(
        QString("<b>Measured</b> %1<br><b>Solver input</b> %2<br><b>GA</b> %3")
            .arg(experimental.toHtmlEscaped(), solver_input.toHtmlEscaped(), ga_file.toHtmlEscaped()));
    log("Opened " + experimental);
    // A best file of an earlier identification: its best record.
    try {
        if (show_best_record())
            log(QString("Best candidate of an earlier identification: objective %1")
                    .arg(fixed(shown_objective_, 6)));
    } catch (const KorvoError&) {
    }
    const QString identifiability = experimental + ".identifiability.txt";
    if (QFileInfo::exists(identifiability)) load_identifiability_file(identifiability);
    refresh_parameters();
    refresh_charts();
    refresh_status();
    update_actions();
    return true;
}

bool WorkbenchWindow::open_folder(const QString& folder) {
    const QDir dir(folder);
    // The only file of a kind in a sub-folder stands in for NAME's (the
    // bundled examples name their solver input apart from the measured file).
    auto only = [&dir](const QString& sub, const QString& pattern, const QStringList& besides) {
        QStringList found;
        for (const QString& name : QDir(dir.filePath(sub)).entryList({pattern}, QDir::Files, QDir::Name)) {
            bool other = false;
            for (const QString& ending : besides) other = other || name.endsWith(ending, Qt::CaseInsensitive);
            if (!other) found << name;
        }
        return found.size() == 1 ? dir.filePath(sub + "/" + found.first()) : QString();
    };
    const QStringList tests = dir.entryList({"*.exp.txt", "*.EXP.TXT"}, QDir::Files, QDir::Name);
    for (const QString& test : tests) {
        const QString name = test.left(test.size() - 8);
        QString fem = dir.filePath("FEM/" + name + ".INP");
        if (!QFileInfo::exists(fem)) fem = only("FEM", "*.INP", {".MSH.INP", ".LOAD.INP", ".DISP.INP"});
        QString ga = dir.filePath("GA/" + name + ".GA");
        if (!QFileInfo::exists(ga)) ga = dir.filePath("GA/series.GA");
        if (!QFileInfo::exists(ga)) ga = only("GA", "*.GA", {});
        if (!fem.isEmpty() && QFileInfo::exists(fem) && !ga.isEmpty() && QFileInfo::exists(ga))
            return open_test(dir.filePath(test), fem, ga);
    }
    report(MessageKind::error,
           folder.toStdString() +
               ": no measured test NAME.exp.txt with FEM/NAME.INP and GA/NAME.GA in this folder");
    return false;
}

bool WorkbenchWindow::import_table(const ImportRequest& request, QString& mapping) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    ImportRequest copy = request;
    copy.mapping_out = stream;
    std::string report_text;
    const std::string error = korvo::import_table(copy, report_text);
    if (stream != nullptr) std::fclose(stream);
    mapping = buffer != nullptr ? QString::fromUtf8(buffer, static_cast<int>(size)) : QString();
    std::free(buffer);
    if (!mapping.isEmpty()) log("Column mapping of " + qs(request.table_path) + ":\n" + mapping.trimmed());
    if (!error.empty()) {
        report(MessageKind::error, error);
        return false;
    }
    log(qs(report_text).trimmed());
    mapping += qs(report_text);
    return true;
}

bool WorkbenchWindow::make_test_folder(const NewTestRequest& request) {
    std::string report_text;
    const std::string error = make_new_test(request, report_text);
    if (!error.empty()) {
        report(MessageKind::error, error);
        return false;
    }
    log(qs(report_text).trimmed());
    QString name = QFileInfo(qs(request.measured_path)).fileName();
    if (name.endsWith(".exp.txt")) name.chop(8);
    const QDir dir(qs(request.dir));
    if (!open_test(dir.filePath(name + ".exp.txt"), dir.filePath("FEM/" + name + ".INP"),
                   dir.filePath("GA/" + name + ".GA")))
        return false;
    // Scored as the command --new-test prints: an undrained test in
    // effective stress, a drained one with its volume change when the file
    // records it.
    const bool volume_change =
        !request.undrained && korvo::measures_volume_change(korvo::measured_curve(logic_->state()));
    effective_->setChecked(request.undrained);
    volumetric_->setChecked(volume_change);
    return true;
}

bool WorkbenchWindow::add_test(const QString& experimental, const QString& solver_input) {
    if (running()) {
        log("Add test ignored: the identification is running.");
        return false;
    }
    // The loop says why a test cannot join the series (a message to the log).
    bool added = false;
    call_logic([&] { added = logic_->AddTest(experimental.toStdString(), solver_input.toStdString()); });
    if (!added) return false;
    log("Added " + experimental);
    rebuild_chart_grid();
    refresh_charts();
    return true;
}

void WorkbenchWindow::load_ranges() {
    ranges_.clear();
    try {
        ranges_ = read_search_ranges(ga_.toStdString());
    } catch (const KorvoError& error) {
        log(qs(error.what()));
    }
}

void WorkbenchWindow::load_identifiability_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        log(path + ": no identifiability table");
        return;
    }
    identifiability_->setPlainText(QString::fromUtf8(file.readAll()));
}

} // namespace korvo::window
