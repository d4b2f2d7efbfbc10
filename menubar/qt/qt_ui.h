// The Qt Widgets backend of the tray app's UI layer.
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "menubar/qt/qt_menu.h"
#include "menubar/ui_layer.h"

namespace vantorel {

// The tray icon with its menu. A left click opens the same menu as the context click.
class QtStatusItem : public StatusItem {
 public:
  QtStatusItem();
  void setImage(const std::string& accessibilityDescription) override;
  void setMenu(std::unique_ptr<Menu> menu) override;
  QSystemTrayIcon& trayIcon() { return tray_; }
  QtMenu* menu() const { return menu_.get(); }

 private:
  std::unique_ptr<QtMenu> menu_;  // declared first: outlives the icon that shows it
  QSystemTrayIcon tray_;
};

// The tray icon's image: raster sizes from 16 to 64 pixels with @2x variants. A mask image
// on macOS; on other systems a light glyph with a dark outline, legible on any panel.
QIcon trayIconImage();

// Needs a QApplication. Background work runs on Qt's global thread pool; completions come
// back to the GUI thread through queued calls.
class QtUi : public UiLayer {
 public:
  void becomeAccessory() override;
  StatusItem& createStatusItem() override;
  std::unique_ptr<Menu> createMenu() override { return std::make_unique<QtMenu>(); }
  AlertResponse runModal(const AlertSpec& alert) override;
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
};

}  // namespace vantorel
