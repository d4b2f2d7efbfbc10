// The Qt form of the tray menu: a QMenu whose key equivalents also fire while it is open.
#pragma once

#include <QKeySequence>
#include <QMenu>
#include <memory>
#include <vector>

#include "menubar/ui_layer.h"

class QAction;

namespace vantorel {

// A QMenu that triggers the enabled action whose shortcut matches a key press while the
// menu is open. Qt's shortcut map never matches actions of a menu that no menu bar or
// window holds (a tray menu), so without this Ctrl+S, Ctrl+D and Ctrl+Q would be lost.
class TrayMenu : public QMenu {
 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Ctrl (Command on macOS) with the letter `key`; an empty sequence for 0.
QKeySequence keyEquivalentSequence(char key);

// Menu text for a title shown as it is: "&" would otherwise mark a mnemonic.
QString plainMenuText(const std::string& title);

class QtMenuItem : public MenuItem {
 public:
  explicit QtMenuItem(QAction* action) : action_(action) {}
  void setTitle(const std::string& title) override;
  void setEnabled(bool enabled) override;

 private:
  QAction* action_;  // owned by the menu
};

class QtMenu : public Menu {
 public:
  MenuItem& addItem(MenuItemSpec spec) override;
  void addSeparator() override;
  TrayMenu& menu() { return menu_; }

 private:
  TrayMenu menu_;
  std::vector<std::unique_ptr<QtMenuItem>> items_;
};

}  // namespace vantorel
