// macOS: the menu bar opens the status item's menu on every click by itself.
#include "tray/qt/menu_only_item.h"

namespace vantorel {

struct MenuOnlyItem::Object {};

MenuOnlyItem::MenuOnlyItem() = default;
MenuOnlyItem::~MenuOnlyItem() = default;

QObject* MenuOnlyItem::qtItemAdaptor() { return nullptr; }
bool MenuOnlyItem::install() { return false; }
void MenuOnlyItem::iconChanged() {}
void MenuOnlyItem::toolTipChanged() {}
void MenuOnlyItem::menuChanged() {}

}  // namespace vantorel
