// The tray icon with its menu and tool tip, and where its menu opens.
#pragma once

#include <QIcon>
#include <QRect>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>

#include "tray/qt/accessory.h"
#include "tray/qt/menu_only_item.h"
#include "tray/qt/qt_menu.h"
#include "tray/qt/tray_registration.h"
#include "tray/ui_layer.h"

namespace vantorel {

// The mark on the tray icon's image.
enum class TrayMark { kNone, kAlert, kSyncing };

// The tray icon with its menu. Where the app draws the menu (an XEmbed tray), a plain click
// and the context click both open it beside the icon. Where a panel draws it (a
// StatusNotifier host, with the menu exported over D-Bus) the item says that it is a menu,
// so the panel opens that one menu on either click; it shows no key equivalents there, since
// the panel never passes keys on. A panel that passes a plain click on anyway gets the app's
// own copy, with its key equivalents, where the app can open one (X11); on Wayland only the
// panel can open a menu for its icon, and the click is left to it. Where the system draws
// the menu (the macOS menu bar) every click opens it by itself. While the
// menu is open the tool tip is held back (a panel would show it over the menu) and set once
// the menu closes, or after kMenuOpenLimit should the panel never say that it closed.
class QtStatusItem : public StatusItem {
 public:
  static constexpr std::chrono::seconds kMenuOpenLimit{60};

  QtStatusItem();
  void setImage(const std::string& accessibilityDescription) override;
  void setAlertMark(bool shown) override;
  void setSyncing(bool running) override;
  void setToolTip(const std::string& text) override;
  Menu& menu() override { return menu_; }
  void attachMenu() override;
  bool openMenu() override;
  bool iconShown() override { return registration_.iconShown(); }
  QSystemTrayIcon& trayIcon() { return tray_; }
  QtMenu& qtMenu() { return menu_; }
  // Known once the menu is attached.
  bool panelDrawsMenu() const { return panelDrawsMenu_; }

 private:
  void applyToolTip();
  void applyImage();
  void menuClosed();
  void popUpMenu();
  void popUpOwnCopy();

  QtMenu menu_;  // declared first: outlives the icon that shows it
  bool menuAttached_ = false;
  QSystemTrayIcon tray_;
  std::string toolTip_;
  bool alertMark_ = false;
  bool syncing_ = false;
  std::optional<TrayMark> shownMark_;  // that of the image last sent to the panel
  bool panelDrawsMenu_ = false;
  bool menuOpen_ = false;
  QTimer menuOpenLimit_;
  TrayRegistration registration_;  // registers the icon again with a restarted panel
  MenuOnlyItem menuOnly_;          // declared last: leaves the bus before the icon goes
};

// The tray icon's image: raster sizes from 16 to 64 pixels, each with an @2x file that Qt
// loads on high-density screens. A mark adds a small alert mark (after a failed sync) or
// syncing mark (while a run is under way) to the same waveform. A `mask` image is a
// template image (QIcon::isMask): it follows the menu bar's appearance where the system has
// template images; other panels get a light glyph on a dark plate with a light rim, legible
// on light and dark panels alike.
QIcon trayIconImage(TrayMark mark, bool mask = usesTemplateTrayIcon());
// The plain image, or with the alert mark.
inline QIcon trayIconImage(bool alert = false, bool mask = usesTemplateTrayIcon()) {
  return trayIconImage(alert ? TrayMark::kAlert : TrayMark::kNone, mask);
}

// Where a menu of `menu` size opens beside a tray icon at `icon` on a screen of `screen`
// geometry and `available` work area (all in the same, logical, pixels): away from the screen
// edge that the icon's panel is on, aligned with the icon, and kept inside the work area.
QPoint menuPositionBeside(const QRect& icon, const QSize& menu, const QRect& screen,
                          const QRect& available);

// Where Qt knows no icon geometry (the panel draws the icon), the area to open a menu beside,
// for a click at `pointer`: the strip that a panel reserves at the screen's edge there (the
// difference between the screen and its `available` work area), or else an icon-sized
// square around the pointer.
QRect iconAreaAtPointer(QPoint pointer, const QRect& screen, const QRect& available);

}  // namespace vantorel
