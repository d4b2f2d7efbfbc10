// The Qt form of the tray menu: a QMenu whose key equivalents also fire while it is open.
#pragma once

#include <QKeySequence>
#include <QMenu>
#include <functional>
#include <memory>
#include <vector>

#include "tray/ui_layer.h"

class QAction;

namespace vantorel {

// A QMenu that triggers the enabled action whose shortcut matches a key press while the
// menu is open. Qt's shortcut map never matches actions of a menu that no menu bar or
// window holds (a tray menu), so without this Ctrl+S, Ctrl+D and Ctrl+Q would be lost.
//
// The arrow keys land on every entry, disabled ones too, as in desktop menus: the order
// stays the same while "Sync Now" is disabled during a run, and the status line can be
// reached and read. A disabled entry still does nothing when chosen; a disabled command is
// drawn disabled, with a faint highlight while the keys are on it.
//
// Information entries (an entry with no action: the product name and the status line) stay
// disabled, so that they never act, but are drawn as enabled text: disabled text is too
// faint to read (1.86:1 against the menu in Fusion), and the status line is the menu's most
// important text. A screen reader reads them as focusable entries with their whole text,
// also where the menu shows it shortened.
class TrayMenu : public QMenu {
 public:
  TrayMenu();
  // Marks `action` as an information entry, before it is added to a menu.
  static void markInformation(QAction& action);
  // Records the whole text of `action`, which a screen reader reads where the entry is an
  // information entry.
  static void setFullTitle(QAction& action, const QString& title);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

// Ctrl (Command on macOS) with the letter `key`; an empty sequence for 0.
QKeySequence keyEquivalentSequence(char key);

// `text` as a Qt tool tip that shows it as it is: escaped, since Qt renders a tool tip that
// looks like markup, with each line broken at spaces to at most `columns` characters where
// the words allow (a longer word stays whole).
QString plainTextToolTip(const QString& text, int columns = 64);

// The widest, in pixels, that an entry's title of `menu` can show: about kMenuTitleColumns
// average characters of the menu's font, and never more than the screen's work area where
// the menu opens allows, less the menu's frame and columns. Wider titles (a server's long
// error message) end in "…"; the full text is the entry's tool tip.
inline constexpr int kMenuTitleColumns = 45;
int menuTitleWidthLimit(const QMenu& menu);

class QtMenuItem : public MenuItem {
 public:
  QtMenuItem(QAction* action, const QMenu* menu) : action_(action), menu_(menu) {}
  // Sets the title, shortened only where it does not fit (menuTitleWidthLimit).
  void setTitle(const std::string& title) override;
  void setEnabled(bool enabled) override;

 private:
  QAction* action_;    // owned by the menu
  const QMenu* menu_;  // whose font measures the title
};

class QtMenu : public Menu {
 public:
  QtMenu();
  MenuItem& addItem(MenuItemSpec spec) override;
  void addSeparator() override;
  void setAboutToShow(std::function<void()> handler) override;
  // Removes every key equivalent: for a menu that a panel draws, where they would show but
  // never act.
  void dropKeyEquivalents();
  // Gives every entry its key equivalent again: for the app's own copy of that menu.
  void restoreKeyEquivalents();
  TrayMenu& menu() { return menu_; }

 private:
  TrayMenu menu_;
  std::vector<std::unique_ptr<QtMenuItem>> items_;
};

}  // namespace vantorel
