// The modal alert of the tray app: message, informative text, buttons, optional masked field.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "menubar/ui_layer.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vantorel {

// U+2060 WORD JOINER: no line break on either side, and nothing shown.
inline constexpr QChar kWordJoiner{0x2060};

// `plain` with each web address (http:// or https:// up to the next white space) kept on one
// line, by word joiners between its characters: word wrap would break it after a "/".
QString wholeAddressesText(const QString& plain);
// `text` without the word joiners that wholeAddressesText put in.
QString withoutWordJoiners(QString text);

// Built from an AlertSpec. The first button is the default: Return from the field presses
// it, and so does Return on a focused button where the system picks the default button
// whatever has the focus (returnPicksDefaultButton); elsewhere Return presses the focused
// button. Escape and closing the window answer as the button titled "Cancel" (or -1 without
// one). With no buttons there is one "OK". A field starts empty, masked, and with the focus;
// input beyond its maximum empties it and shows its note, which says why.
class AlertDialog : public QDialog {
 public:
  explicit AlertDialog(const AlertSpec& spec, QWidget* parent = nullptr);

  // Shows the dialog in front of everything and blocks until it is closed.
  AlertResponse runModal();
  // What closing it now would answer.
  AlertResponse response() const;

  QLineEdit* field() const { return field_; }
  // The note shown when input went beyond the field's maximum; null without a maximum.
  QLabel* limitNote() const { return limitNote_; }
  const std::vector<QPushButton*>& buttons() const { return buttons_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void limitField(const MaskedField& spec, QVBoxLayout& texts);

  QLineEdit* field_ = nullptr;  // owned by the dialog
  QLabel* limitNote_ = nullptr;
  std::vector<QPushButton*> buttons_;
  int chosen_ = -1;
  int cancelIndex_ = -1;
};

}  // namespace vantorel
