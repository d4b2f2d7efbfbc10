// The tray menu's entries, and key equivalents that work while the menu is open.
#include "menubar/qt/qt_menu.h"

#include <QKeyEvent>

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

QKeySequence keyEquivalentSequence(char key) {
  if (key < 'a' || key > 'z') return {};
  return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_A + (key - 'a'))));
}

QString plainMenuText(const std::string& title) {
  return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

void QtMenuItem::setTitle(const std::string& title) { action_->setText(plainMenuText(title)); }

void QtMenuItem::setEnabled(bool enabled) { action_->setEnabled(enabled); }

MenuItem& QtMenu::addItem(MenuItemSpec spec) {
  QAction* action = menu_.addAction(plainMenuText(spec.title));
  action->setShortcut(keyEquivalentSequence(spec.keyEquivalent));
  action->setEnabled(spec.enabled);
  if (spec.action) QObject::connect(action, &QAction::triggered, std::move(spec.action));
  items_.push_back(std::make_unique<QtMenuItem>(action));
  return *items_.back();
}

void QtMenu::addSeparator() { menu_.addSeparator(); }

}  // namespace vantorel
