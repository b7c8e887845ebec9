// The small window shown while the solver takes long: "Still waiting for
// FEM...". It has no title-bar buttons; the identification loop shows and
// hides it.
#pragma once

#include <QDialog>

class QLabel;

namespace korvo::window {

class WarningWindow : public QDialog {
  public:
    explicit WarningWindow(QWidget* parent = nullptr);
    QLabel* panel() const { return panel_; }

  private:
    QLabel* panel_;
};

} // namespace korvo::window
