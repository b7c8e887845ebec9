/*
 * Builds two modal forms and passes what the user entered to the main window, which does the
 * import or makes the folder and logs how it went. Each dialog lives on its function's stack: its
 * fields are read after exec() accepts, and its widgets go when the function returns. The import
 * form can lead straight into the folder form, handing on the path of the measured file just
 * written. A path row helper serves both forms and gives the caller its line edit through a
 * reference parameter.
 */
#include "workbench_dialogs.h"

#include "import_table.h"
#include "new_test.h"
#include "workbench_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace korvo::window {

namespace {

// A line edit with a "..." button that opens a file dialog.
QWidget* path_field(QWidget* parent, QLineEdit*& edit, bool save, bool folder, const QString& filter) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit = new QLineEdit(row);
    edit->setMinimumWidth(360);
    auto* browse = new QPushButton("...", row);
    layout->addWidget(edit);
    layout->addWidget(browse);
    // The click handler outlives this call, so it copies the plain pointer; edit itself refers to
    // a variable of the caller.
    QLineEdit* target = edit;
    // With row as the context object the connection ends when row is destroyed. If folder is set
    // it wins over save, and filter is then unused.
    QObject::connect(browse, &QPushButton::clicked, row, [row, target, save, folder, filter] {
        QString path;
        if (folder)
            path = QFileDialog::getExistingDirectory(row, "Folder", target->text());
        else if (save)
            path = QFileDialog::getSaveFileName(row, "Measured file", target->text(), filter);
        else
            path = QFileDialog::getOpenFileName(row, "File", target->text(), filter);
        // A cancelled file dialog returns an empty string; the path already in the field then
        // stays.
        if (!path.isEmpty()) target->setText(path);
    });
    return row;
}

} // namespace

void show_import_dialog(WorkbenchWindow& window) {
    QDialog dialog(&window);
    dialog.setWindowTitle("Import a laboratory table");
    auto* form = new QFormLayout(&dialog);
    QLineEdit *table = nullptr, *out = nullptr;
    form->addRow("Table",
                 path_field(&dialog, table, false, false, "Tables (*.txt *.csv *.tsv *.dat);;All (*)"));
    form->addRow("Measured file", path_field(&dialog, out, true, false, "Measured tests (*.exp.txt)"));
    // Proposes the output beside the table, and only while the output field is empty, so a name
    // the user chose is kept. completeBaseName() drops just the last ending: picking
    // /lab/t1.v2.csv proposes /lab/t1.v2.exp.txt.
    QObject::connect(table, &QLineEdit::textChanged, &dialog, [out](const QString& path) {
        if (!out->text().isEmpty()) return;
        const QFileInfo info(path);
        out->setText(info.absolutePath() + "/" + info.completeBaseName() + ".exp.txt");
    });
    auto* height = new QDoubleSpinBox(&dialog);
    height->setRange(1.0, 1000.0);
    height->setDecimals(2);
    // The preset height goes with the preset radius below: 19 mm gives a specimen 38 mm across,
    // and 76 mm is twice that.
    height->setValue(76.0);
    height->setSuffix(" mm");
    auto* radius = new QDoubleSpinBox(&dialog);
    radius->setRange(1.0, 500.0);
    radius->setDecimals(2);
    radius->setValue(19.0);
    radius->setSuffix(" mm");
    form->addRow("Specimen height", height);
    form->addRow("Specimen radius", radius);
    auto* back = new QLineEdit(&dialog);
    back->setPlaceholderText("none, a value in kPa, or first");
    form->addRow("Back pressure", back);
    auto* strain = new QComboBox(&dialog);
    strain->addItems({"checked", "percent", "fraction"});
    auto* stress = new QComboBox(&dialog);
    stress->addItems({"checked", "kPa", "MPa"});
    form->addRow("Strain unit", strain);
    form->addRow("Stress unit", stress);
    auto* negative = new QCheckBox("compression negative", &dialog);
    form->addRow("", negative);
    auto* maps = new QLineEdit(&dialog);
    maps->setPlaceholderText("QUANTITY=HEADING; ...  (e.g. q=Deviator stress)");
    form->addRow("Column mapping", maps);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return;

    ImportRequest request;
    request.table_path = table->text().toStdString();
    request.out_path = out->text().toStdString();
    request.height_mm = height->value();
    request.radius_mm = radius->value();
    const QString back_text = back->text().trimmed();
    if (back_text == "first") {
        request.back_pressure = ImportRequest::BackPressure::first;
    } else if (!back_text.isEmpty()) {
        bool ok = false;
        request.back_pressure_kpa = back_text.toDouble(&ok);
        if (!ok) {
            QMessageBox::warning(&window, "Korvo",
                                 "Back pressure: \"" + back_text + "\" is not a number of kPa");
            return;
        }
        request.back_pressure = ImportRequest::BackPressure::value;
    }
    // The list position is cast straight to the enum. The entries added to the two boxes above
    // must therefore stay in the order of ImportRequest's enumerators.
    request.strain_unit = static_cast<ImportRequest::StrainUnit>(strain->currentIndex());
    request.stress_unit = static_cast<ImportRequest::StressUnit>(stress->currentIndex());
    request.compression_negative = negative->isChecked();
    // "q=Deviator stress; u=Pore" gives the pairs (q, Deviator stress) and (u, Pore). The cut is
    // at the first '=', so a heading may itself contain one; a piece with no '=' or nothing before
    // it is passed over.
    for (const QString& pair : maps->text().split(';', Qt::SkipEmptyParts)) {
        const int at = pair.indexOf('=');
        if (at <= 0) continue;
        request.maps.emplace_back(pair.left(at).trimmed().toStdString(),
                                  pair.mid(at + 1).trimmed().toStdString());
    }
    // import_table() fills this with the mapping and, on success, adds its report, so the question
    // below shows both.
    QString mapping;
    if (!window.import_table(request, mapping)) {
        QMessageBox::warning(&window, "Korvo", "The table was not imported; the log says why.");
        return;
    }
    const auto answer = QMessageBox::question(&window, "Korvo",
                                              "Imported. Column mapping and what was read:\n\n" + mapping +
                                                  "\nMake a working folder for this test now?");
    // The import dialog is closed but still in scope, so its output field can be read here.
    if (answer == QMessageBox::Yes) show_new_test_dialog(window, out->text());
}

void show_new_test_dialog(WorkbenchWindow& window, const QString& measured) {
    QDialog dialog(&window);
    dialog.setWindowTitle("New working folder");
    auto* form = new QFormLayout(&dialog);
    QLineEdit *exp = nullptr, *dir = nullptr;
    form->addRow("Measured test", path_field(&dialog, exp, false, false, "Measured tests (*.exp.txt)"));
    form->addRow("Folder", path_field(&dialog, dir, false, true, QString()));
    exp->setText(measured);
    if (!measured.isEmpty())
        dir->setText(QFileInfo(measured).absolutePath() + "/" + QFileInfo(measured).baseName());
    auto* undrained = new QCheckBox("undrained", &dialog);
    auto* clay = new QCheckBox("clay", &dialog);
    auto* steps = new QSpinBox(&dialog);
    steps->setRange(10, 1000);
    steps->setValue(100);
    form->addRow("", undrained);
    form->addRow("", clay);
    form->addRow("Loading steps", steps);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return;
    NewTestRequest request;
    request.dir = dir->text().toStdString();
    request.measured_path = exp->text().toStdString();
    request.undrained = undrained->isChecked();
    request.clay = clay->isChecked();
    request.steps = steps->value();
    // The result is not needed here, as the window reports a failure itself.
    window.make_test_folder(request);
}

} // namespace korvo::window
