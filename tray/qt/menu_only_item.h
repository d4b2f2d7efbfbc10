// Making a panel open the tray menu on a plain click too, where the panel draws the menu.
#pragma once

#include <memory>

class QObject;

namespace vantorel {

// Where the tray icon is a StatusNotifier item, a panel draws the icon and the exported menu.
// Qt's item says that it is not only a menu (ItemIsMenu false), so panels open their menu on
// a context click only and pass a plain click to the app (Activate), which cannot open a
// menu of its own everywhere: on Wayland a menu needs a parent surface and the click's
// input event, which only the panel has. Once installed, this item answers the panel in
// Qt's place, with what Qt's item says except that it is a menu: the panel then opens the
// same menu on either click. Main thread only; the object lives as long as the tray icon.
class MenuOnlyItem {
 public:
  MenuOnlyItem();
  ~MenuOnlyItem();
  MenuOnlyItem(const MenuOnlyItem&) = delete;
  MenuOnlyItem& operator=(const MenuOnlyItem&) = delete;

  // Takes over this process's StatusNotifier item, once its icon is shown. False, changing
  // nothing, when there is none (an XEmbed tray, the macOS menu bar, no panel yet) or when
  // it is already taken over.
  bool install();
  // Tell the panel to read the icon, the tool tip or the menu's path again. Qt's own signals of the
  // change no longer reach the panel once the item is taken over; without it, nothing is sent.
  void iconChanged();
  void toolTipChanged();
  void menuChanged();

  // Qt's own adaptor of this process's StatusNotifier item, whose properties (its dynamic
  // ones too) the item answers with, whether or not it is taken over; null where there is
  // none.
  static QObject* qtItemAdaptor();

  struct Object;  // the D-Bus object, defined with the platform's file

 private:
  std::unique_ptr<Object> object_;
};

}  // namespace vantorel
