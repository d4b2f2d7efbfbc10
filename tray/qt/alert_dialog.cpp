// The alert as a QDialog: the app's icon, bold message, informative text, field, buttons.
#include "tray/qt/alert_dialog.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "base/text.h"
#include "tray/qt/accessory.h"
#include "tray/qt/qt_status_item.h"

namespace vantorel {

QString wholeAddressesText(const QString& plain) {
  static const QRegularExpression address(QStringLiteral(R"(https?://\S+)"));
  QString shown = plain;
  // From the end, so that the matches' positions stay true while joiners go in.
  QList<QRegularExpressionMatch> matches;
  for (auto it = address.globalMatch(plain); it.hasNext();) matches.append(it.next());
  for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
    for (qsizetype at = match->capturedEnd() - 1; at > match->capturedStart(); --at) {
      shown.insert(at, kWordJoiner);
    }
  }
  return shown;
}

QString withoutWordJoiners(QString text) { return text.remove(kWordJoiner); }

namespace {

// A text of the alert. The joiners that keep an address on one line are there only for the
// layout: what the label copies (Ctrl+C on a selection, the context menu's Copy, and the
// selection that X11 and Wayland offer for a middle click) is the text as written. Qt's own
// text control would copy the joiners along.
class AlertText : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
      event->accept();
      copySelection(QClipboard::Clipboard);
      return;
    }
    QLabel::keyPressEvent(event);
    if (event->matches(QKeySequence::SelectAll)) offerSelection();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    offerSelection();
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("&Copy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(hasSelectedText());
    connect(copy, &QAction::triggered, this, [this] { copySelection(QClipboard::Clipboard); });
    QAction* all = menu.addAction(QStringLiteral("Select All"));
    all->setShortcut(QKeySequence::SelectAll);
    connect(all, &QAction::triggered, this, [this] {
      setSelection(0, static_cast<int>(text().size()));
      offerSelection();
    });
    menu.exec(event->globalPos());
    event->accept();
  }

 private:
  void copySelection(QClipboard::Mode mode) const {
    // The selection as the text control holds it, with paragraph separators for the line
    // breaks: copied as the control's own copy would give it as plain text.
    QString copied = withoutWordJoiners(selectedText());
    copied.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'))
        .replace(QChar::Nbsp, QLatin1Char(' '));
    QApplication::clipboard()->setText(copied, mode);
  }
  // Where the system has a selection clipboard, a selection is offered there as written.
  void offerSelection() const {
    if (hasSelectedText() && QApplication::clipboard()->supportsSelection()) {
      copySelection(QClipboard::Selection);
    }
  }
};

QLabel* textLabel(const std::string& text, bool bold) {
  const QString plain = QString::fromStdString(text);
  auto* label = new AlertText(wholeAddressesText(plain));
  label->setTextFormat(Qt::PlainText);  // server texts are never markup
  label->setWordWrap(true);
  label->setMinimumWidth(360);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The joiners only steer line breaks; a screen reader reads the text as written.
  label->setAccessibleName(plain);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

// The app's own icon, for every style: macOS draws warning and informational alerts alike,
// with the application's icon, and a routine prompt should not look like an error.
QLabel* iconLabel(QStyle* widgetStyle) {
  auto* label = new QLabel;
  const int size = widgetStyle->pixelMetric(QStyle::PM_MessageBoxIconSize);
  label->setPixmap(trayIconImage(false, false).pixmap(size, size));
  label->setAlignment(Qt::AlignTop);
  label->setAccessibleName(QStringLiteral("Vantorel Helper"));
  return label;
}

// What assistive technology is told of an alert: an alert (or a dialog, when it asks for
// input), modal, named by its message. Qt exports neither the modal state nor that role
// for a plain QDialog.
class AlertAccessible : public QAccessibleWidget {
 public:
  explicit AlertAccessible(AlertDialog* dialog) : QAccessibleWidget(dialog) {}
  // Asked each time: the interface may be made while the dialog is still being built.
  QAccessible::Role role() const override {
    return static_cast<AlertDialog*>(widget())->field() ? QAccessible::Dialog
                                                        : QAccessible::AlertMessage;
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.modal = true;
    return state;
  }
};

QAccessibleInterface* alertAccessible(const QString&, QObject* object) {
  auto* dialog = dynamic_cast<AlertDialog*>(object);
  return dialog ? new AlertAccessible(dialog) : nullptr;
}

}  // namespace

QPushButton* AlertDialog::addCopyButton(const QString& address) {
  QPushButton* copy = box_->addButton(QStringLiteral("Copy Address"), QDialogButtonBox::ActionRole);
  copy->setAutoDefault(!returnPicksDefaultButton());
  // Copying leaves the alert open: the user still has to read or dismiss it.
  connect(copy, &QPushButton::clicked, this, [address] {
    QApplication::clipboard()->setText(address, QClipboard::Clipboard);
    if (QApplication::clipboard()->supportsSelection()) {
      QApplication::clipboard()->setText(address, QClipboard::Selection);
    }
  });
  return copy;
}

AlertDialog::AlertDialog(const AlertSpec& spec, QWidget* parent) : QDialog(parent) {
  static const bool accessibleAlerts = (QAccessible::installFactory(alertAccessible), true);
  (void)accessibleAlerts;
  setWindowTitle(QStringLiteral("Vantorel Helper"));
  setWindowIcon(trayIconImage(false, false));
  setWindowModality(Qt::ApplicationModal);
  setAccessibleName(QString::fromStdString(spec.message));
  setAccessibleDescription(QString::fromStdString(spec.informativeText));

  auto* texts = new QVBoxLayout;
  texts->addWidget(textLabel(spec.message, true));
  if (!spec.informativeText.empty()) texts->addWidget(textLabel(spec.informativeText, false));
  if (spec.field) {
    field_ = new QLineEdit;
    field_->setEchoMode(QLineEdit::Password);
    field_->setPlaceholderText(QString::fromStdString(spec.field->placeholder));
    field_->setFixedSize(spec.field->width, spec.field->height);
    field_->setAccessibleName(QStringLiteral("Sync token"));
    texts->addWidget(field_);
    if (spec.field->maxLength > 0) limitField(*spec.field, *texts);
  }

  // Inside the dialog before any button is made the default: a button records itself as
  // the dialog's default only when it has a dialog above it. Without that record, a button
  // that took the focus would stay the default after the focus went back to the field.
  box_ = new QDialogButtonBox(this);
  if (spec.buttons.empty()) {
    addButtons({"OK"}, -1);
  } else {
    addButtons(spec.buttons, spec.cancelButton);
  }
  if (!spec.copyableAddress.empty()) {
    copyButton_ = addCopyButton(QString::fromStdString(spec.copyableAddress));
  }
  if (field_) requireFieldText();

  auto* top = new QHBoxLayout;
  top->addWidget(iconLabel(style()));
  top->addLayout(texts, 1);

  auto* layout = new QVBoxLayout(this);
  // An alert has nothing to show in more room: neither resized nor maximised.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(top);
  layout->addWidget(box_);
}

void AlertDialog::addButtons(const std::vector<std::string>& titles, int cancel) {
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const int index = static_cast<int>(i);
    const auto role = i == 0            ? QDialogButtonBox::AcceptRole
                      : index == cancel ? QDialogButtonBox::RejectRole
                                        : QDialogButtonBox::ActionRole;
    QPushButton* button = box_->addButton(QString::fromStdString(titles[i]), role);
    // Where Return presses the focused button, a button with the focus takes the default's
    // place while it has it: Tab to Cancel and Return must never save.
    button->setAutoDefault(!returnPicksDefaultButton());
    button->setDefault(i == 0);
    connect(button, &QPushButton::clicked, this, [this, index] {
      chosen_ = index;
      done(QDialog::Accepted);
    });
    buttons_.push_back(button);
  }
  // Escape and the window's close button reject
  chosen_ = cancel >= 0 && cancel < static_cast<int>(titles.size()) ? cancel : -1;
}

void AlertDialog::requireFieldText() {
  // Saving white space would change nothing: the first button waits for some text, and
  // Return in the field then does nothing.
  const auto update = [this](const QString& text) {
    buttons_.front()->setEnabled(!trimWhitespaceAndNewlines(text.toStdString()).empty());
  };
  connect(field_, &QLineEdit::textChanged, this, update);
  update(field_->text());
}

std::vector<QWidget*> AlertDialog::focusRing() const {
  std::vector<QWidget*> ring;
  if (field_) ring.push_back(field_);
  // The buttons as the desktop's layout shows them, which is not the order they were added.
  QLayout* row = box_->layout();
  for (int i = 0; row && i < row->count(); ++i) {
    QWidget* button = row->itemAt(i)->widget();
    if (button && button->isEnabled() && button->isVisible() &&
        (button->focusPolicy() & Qt::TabFocus)) {
      ring.push_back(button);
    }
  }
  return ring;
}

bool AlertDialog::focusNextPrevChild(bool next) {
  // Qt's own chain follows the order in which the buttons were made, and the button box's
  // reordering for a desktop that shows Cancel first leaves a button out of it: the ring
  // is kept here instead, field first, then every button left to right.
  const std::vector<QWidget*> ring = focusRing();
  if (ring.empty()) return QDialog::focusNextPrevChild(next);
  const auto n = static_cast<std::ptrdiff_t>(ring.size());
  const auto at = std::find(ring.begin(), ring.end(), QApplication::focusWidget()) - ring.begin();
  const std::ptrdiff_t to = at == n ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
  ring[static_cast<std::size_t>(to)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void AlertDialog::limitField(const MaskedField& spec, QVBoxLayout& texts) {
  field_->setMaxLength(static_cast<int>(spec.maxLength));
  limitNote_ = textLabel(spec.tooLongNote, false);
  limitNote_->hide();
  texts.addWidget(limitNote_);
  // Qt cuts a longer paste to the maximum and says nothing: the field is emptied instead, so
  // a cut token is never saved, and the note says why.
  connect(field_, &QLineEdit::inputRejected, this, [this] {
    field_->clear();
    limitNote_->show();
  });
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!text.isEmpty()) limitNote_->hide();
  });
}

void AlertDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (field_) field_->setFocus(Qt::OtherFocusReason);
}

AlertResponse AlertDialog::runModal() {
  // A tray app has no window of its own to be in front of: bring the alert forward.
  show();
  bringToFront(*this);
  exec();
  return response();
}

AlertResponse AlertDialog::response() const {
  return {chosen_, field_ ? field_->text().toStdString() : std::string()};
}

}  // namespace vantorel
