// The Qt Widgets backend of the tray app's UI layer.
#pragma once

#include <QObject>
#include <QRect>
#include <QSystemTrayIcon>
#include <memory>
#include <string>

#include "menubar/qt/qt_menu.h"
#include "menubar/ui_layer.h"

namespace vantorel {

// The tray icon with its menu. Where the app draws the menu (an XEmbed tray), a plain click
// and the context click both open it beside the icon. Where a panel draws it (a
// StatusNotifier host, with the menu exported over D-Bus) it has no key equivalents, since
// the panel never passes keys on; a plain click then opens the app's own copy at the pointer.
class QtStatusItem : public StatusItem {
 public:
  QtStatusItem();
  void setImage(const std::string& accessibilityDescription) override;
  void setAlertMark(bool shown) override;
  void setToolTip(const std::string& text) override;
  Menu& menu() override { return menu_; }
  void attachMenu() override;
  bool openMenu() override;
  QSystemTrayIcon& trayIcon() { return tray_; }
  QtMenu& qtMenu() { return menu_; }
  // Known once the menu is attached.
  bool panelDrawsMenu() const { return panelDrawsMenu_; }

 private:
  void applyToolTip();
  void popUpMenu();

  QtMenu menu_;  // declared first: outlives the icon that shows it
  bool menuAttached_ = false;
  QSystemTrayIcon tray_;
  std::string toolTip_;
  bool alertMark_ = false;
  bool panelDrawsMenu_ = false;
};

// Template (mask) images follow the menu bar's appearance on macOS; other panels get a light
// glyph on a dark plate with a light rim, legible on light and dark panels alike.
#ifdef __APPLE__
inline constexpr bool kMaskTrayIcon = true;
#else
inline constexpr bool kMaskTrayIcon = false;
#endif

// The tray icon's image: raster sizes from 16 to 64 pixels, each with an @2x file that Qt
// loads on high-density screens. `alert` adds a small alert mark (the same waveform). A
// `mask` image is a template image (QIcon::isMask).
QIcon trayIconImage(bool alert = false, bool mask = kMaskTrayIcon);

// Where a menu of `menu` size opens beside a tray icon at `icon` on a screen of `screen`
// geometry: away from the screen edge that the icon's panel is on, aligned with the icon,
// and kept on the screen.
QPoint menuPositionBeside(const QRect& icon, const QSize& menu, const QRect& screen);

// Where Qt knows no icon geometry (the panel draws the icon), the area to open a menu beside,
// for a click at `pointer`: the strip that a panel reserves at the screen's edge there (the
// difference between the screen and its `available` work area), or else an icon-sized
// square around the pointer.
QRect iconAreaAtPointer(QPoint pointer, const QRect& screen, const QRect& available);

// Needs a QApplication. Background work runs on Qt's global thread pool; completions come
// back to the GUI thread through queued calls.
class QtUi : public UiLayer {
 public:
  QtUi();
  void becomeAccessory() override;
  StatusItem& createStatusItem() override;
  AlertResponse runModal(const AlertSpec& alert) override;
  bool modalOpen() const override { return openModals_ > 0; }
  void raiseModal() override;
  void openUrl(const std::string& url) override;
  std::string relativePhrase(std::int64_t epochSeconds) override;
  std::unique_ptr<Timer> startRepeatingTimer(std::chrono::seconds interval,
                                             std::function<void()> tick) override;
  void runInBackground(std::function<std::function<void()>()> work) override;
  // Flushes standard output and error and ends the process with status 0 at once: a run in
  // flight is abandoned (its configuration write is atomic, so the file stays whole).
  void terminate() override;

 private:
  std::unique_ptr<QtStatusItem> statusItem_;
  QObject mainThread_;  // the receiver of completions; lives on the GUI thread
  int openModals_ = 0;
};

}  // namespace vantorel
