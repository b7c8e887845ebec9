/*
 * Builds a small non-modal dialog of fixed size around one centred label, so that the user can go
 * on working in the other windows while the notice is up.
 */
#include "warning_window.h"

#include <QLabel>

namespace korvo::window {

WarningWindow::WarningWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), panel_(new QLabel(this)) {
    setObjectName("FormWarning");
    setWindowTitle("Warning");
    setModal(false);
    setFixedSize(197, 53);
    panel_->setObjectName("Panel1");
    panel_->setText("Still waiting for FEM...");
    panel_->setAlignment(Qt::AlignCenter);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel_->setGeometry(8, 4, 185, 41);
}

} // namespace korvo::window
