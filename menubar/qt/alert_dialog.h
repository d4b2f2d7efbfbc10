// The modal alert of the tray app: message, informative text, buttons, optional masked field.
#pragma once

#include <QDialog>
#include <vector>

#include "menubar/ui_layer.h"

class QLineEdit;
class QPushButton;

namespace vantorel {

// Built from an AlertSpec. The first button is the default (Return, also from the field);
// Escape and closing the window answer as the button titled "Cancel" (or -1 without one).
// With no buttons there is one "OK". A field starts empty, masked, and with the focus.
class AlertDialog : public QDialog {
 public:
  explicit AlertDialog(const AlertSpec& spec, QWidget* parent = nullptr);

  // Shows the dialog in front of everything and blocks until it is closed.
  AlertResponse runModal();
  // What closing it now would answer.
  AlertResponse response() const;

  QLineEdit* field() const { return field_; }
  const std::vector<QPushButton*>& buttons() const { return buttons_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* field_ = nullptr;  // owned by the dialog
  std::vector<QPushButton*> buttons_;
  int chosen_ = -1;
  int cancelIndex_ = -1;
};

}  // namespace vantorel
