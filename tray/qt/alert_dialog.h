// The modal alert of the tray app: message, informative text, buttons, optional masked field.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "tray/ui_layer.h"

class QDialogButtonBox;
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
// it, whatever Tab visited before, and so does Return on a focused button where the system
// picks the default button whatever has the focus (returnPicksDefaultButton); elsewhere
// Return presses the focused button. Tab and Shift+Tab reach every button in the order the
// desktop's button layout shows them. Escape and closing the window answer as the AlertSpec's
// cancel button (or -1 without one). With no buttons there is one "OK". A field starts
// empty, masked, and with the focus; the first button is disabled while the field holds only
// white space; input beyond its maximum empties it and shows its note, which says why. An
// alert with a copyable address has a "Copy Address" button after the others, which puts
// the address on the clipboard and leaves the alert open. Assistive technology sees a modal
// alert (a dialog when it has a field) named by its message, and texts without joiners.
// Copying from a text (Ctrl+C on a selection, the context menu) gives it as written, without
// the joiners; what anything else puts on the clipboard is left as it is.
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
  // The "Copy Address" button; null without a copyable address.
  QPushButton* copyButton() const { return copyButton_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void limitField(const MaskedField& spec, QVBoxLayout& texts);
  // The AlertSpec's buttons, in `box_`, the first the default.
  void addButtons(const std::vector<std::string>& titles, int cancel);
  QPushButton* addCopyButton(const QString& address);
  void requireFieldText();
  // What Tab and Shift+Tab go through: the field, then the buttons as shown, that can take
  // the focus now.
  std::vector<QWidget*> focusRing() const;

  QLineEdit* field_ = nullptr;  // owned by the dialog
  QLabel* limitNote_ = nullptr;
  std::vector<QPushButton*> buttons_;
  QPushButton* copyButton_ = nullptr;
  QDialogButtonBox* box_ = nullptr;  // owned by the dialog
  int chosen_ = -1;
};

}  // namespace vantorel
