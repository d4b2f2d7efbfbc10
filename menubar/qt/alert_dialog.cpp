// The alert as a QDialog: a warning icon, bold message, informative text, field, buttons.
#include "menubar/qt/alert_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>
#include <string>

#include "menubar/qt/accessory.h"
#include "menubar/qt/qt_status_item.h"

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

QLabel* textLabel(const std::string& text, bool bold) {
  auto* label = new QLabel(wholeAddressesText(QString::fromStdString(text)));
  label->setTextFormat(Qt::PlainText);  // server texts are never markup
  label->setWordWrap(true);
  label->setMinimumWidth(360);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

QLabel* iconLabel(AlertStyle style, QStyle* widgetStyle) {
  const auto pixmap = style == AlertStyle::kWarning ? QStyle::SP_MessageBoxWarning
                                                    : QStyle::SP_MessageBoxInformation;
  auto* label = new QLabel;
  const int size = widgetStyle->pixelMetric(QStyle::PM_MessageBoxIconSize);
  label->setPixmap(widgetStyle->standardIcon(pixmap).pixmap(size, size));
  label->setAlignment(Qt::AlignTop);
  return label;
}

}  // namespace

AlertDialog::AlertDialog(const AlertSpec& spec, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Vantorel Helper"));
  setWindowIcon(trayIconImage(false, false));
  setWindowModality(Qt::ApplicationModal);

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

  auto* box = new QDialogButtonBox;
  const std::vector<std::string> titles =
      spec.buttons.empty() ? std::vector<std::string>{"OK"} : spec.buttons;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const bool cancel = titles[i] == "Cancel";
    const auto role = i == 0   ? QDialogButtonBox::AcceptRole
                      : cancel ? QDialogButtonBox::RejectRole
                               : QDialogButtonBox::ActionRole;
    QPushButton* button = box->addButton(QString::fromStdString(titles[i]), role);
    // Where Return presses the focused button, a button with the focus takes the default's
    // place while it has it: Tab to Cancel and Return must never save.
    button->setAutoDefault(!returnPicksDefaultButton());
    button->setDefault(i == 0);
    if (cancel && cancelIndex_ < 0) cancelIndex_ = static_cast<int>(i);
    const int index = static_cast<int>(i);
    connect(button, &QPushButton::clicked, this, [this, index] {
      chosen_ = index;
      done(QDialog::Accepted);
    });
    buttons_.push_back(button);
  }
  chosen_ = cancelIndex_;  // Escape and the window's close button reject

  auto* top = new QHBoxLayout;
  top->addWidget(iconLabel(spec.style, style()));
  top->addLayout(texts, 1);
  // What is copied from a label is the text as given, without the joiners that keep an
  // address on one line.
  QClipboard* clipboard = QApplication::clipboard();
  for (const auto mode : {QClipboard::Clipboard, QClipboard::Selection}) {
    const auto changed =
        mode == QClipboard::Clipboard ? &QClipboard::dataChanged : &QClipboard::selectionChanged;
    connect(clipboard, changed, this, [clipboard, mode] {
      const QString copied = clipboard->text(mode);
      if (copied.contains(kWordJoiner)) clipboard->setText(withoutWordJoiners(copied), mode);
    });
  }

  auto* layout = new QVBoxLayout(this);
  // An alert has nothing to show in more room: neither resized nor maximised.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(top);
  layout->addWidget(box);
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
