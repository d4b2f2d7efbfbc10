// The tray menu's entries, and key equivalents that work while the menu is open.
#include "menubar/qt/qt_menu.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QStringList>
#include <QStyleOptionMenuItem>
#include <QTextDocument>
#include <algorithm>

namespace vantorel {

void TrayMenu::keyPressEvent(QKeyEvent* event) {
  const QKeySequence pressed(event->keyCombination());
  for (QAction* action : actions()) {
    if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
      // Close first, as a click on the entry does, so a dialog opened by the action is not
      // covered by the menu.
      hide();
      action->trigger();
      return;
    }
  }
  QMenu::keyPressEvent(event);
}

namespace {

constexpr const char* kInformationProperty = "vantorelInformation";

}  // namespace

void TrayMenu::markInformation(QAction& action) { action.setProperty(kInformationProperty, true); }

void TrayMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  if (action && action->property(kInformationProperty).toBool()) {
    // Drawn as enabled text; the action stays disabled, so the style never highlights it.
    option->state |= QStyle::State_Enabled;
    option->palette.setCurrentColorGroup(QPalette::Active);
  }
}

QKeySequence keyEquivalentSequence(char key) {
  if (key < 'a' || key > 'z') return {};
  return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_A + (key - 'a'))));
}

namespace {

QString withoutMnemonics(QString title) {
  return title.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

QString plainTextToolTip(const QString& text, int columns) {
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    QString current;
    for (const QString& word : line.split(QLatin1Char(' '))) {
      if (!current.isEmpty() && current.size() + 1 + word.size() > columns) {
        lines.append(current);
        current.clear();
      }
      current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    lines.append(current);
  }
  // Pre-formatted: Qt then breaks nowhere else.
  return Qt::convertFromPlainText(lines.join(QLatin1Char('\n')), Qt::WhiteSpacePre);
}

int menuTitleWidthLimit(const QMenu& menu) {
  // The frame, the check and icon column and the gap before a key equivalent: a generous
  // allowance, so that the menu never reaches the screen's edges.
  constexpr int kMenuChrome = 96;
  const QScreen* screen = menu.screen();
  const int available = screen ? screen->availableGeometry().width() : 800;
  return std::max(available - kMenuChrome, 160);
}

void QtMenuItem::setTitle(const std::string& title) {
  const QString full = QString::fromStdString(title);
  const QFontMetrics metrics(menu_->font());
  const QString shown = metrics.elidedText(full, Qt::ElideRight, menuTitleWidthLimit(*menu_));
  action_->setText(withoutMnemonics(shown));
  action_->setToolTip(shown == full ? QString() : plainTextToolTip(full));
}

void QtMenuItem::setEnabled(bool enabled) { action_->setEnabled(enabled); }

QtMenu::QtMenu() { menu_.setToolTipsVisible(true); }

MenuItem& QtMenu::addItem(MenuItemSpec spec) {
  QAction* action = menu_.addAction(QString());
  action->setShortcut(keyEquivalentSequence(spec.keyEquivalent));
  action->setEnabled(spec.enabled);
  if (spec.action) {
    QObject::connect(action, &QAction::triggered, std::move(spec.action));
  } else {
    TrayMenu::markInformation(*action);
  }
  items_.push_back(std::make_unique<QtMenuItem>(action, &menu_));
  items_.back()->setTitle(spec.title);
  return *items_.back();
}

void QtMenu::addSeparator() { menu_.addSeparator(); }

void QtMenu::setAboutToShow(std::function<void()> handler) {
  // QMenu emits aboutToShow before it shows itself, and also when a panel that draws it
  // reports (over D-Bus) that it is about to show it.
  QObject::connect(&menu_, &QMenu::aboutToShow, std::move(handler));
}

void QtMenu::dropKeyEquivalents() {
  for (QAction* action : menu_.actions()) action->setShortcut(QKeySequence());
}

}  // namespace vantorel
