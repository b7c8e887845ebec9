// The workbench's forms for a laboratory table (the import's height, radius,
// back pressure, units and column mapping) and for a new working folder.
#pragma once

#include <QString>

namespace korvo::window {

class WorkbenchWindow;

// Imports a table into a measured file, shows the mapping, then offers the
// working folder for it.
void show_import_dialog(WorkbenchWindow& window);
// Makes a working folder for a measured test (measured: preset path).
void show_new_test_dialog(WorkbenchWindow& window, const QString& measured);

} // namespace korvo::window
