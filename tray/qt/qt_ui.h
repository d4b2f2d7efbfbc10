// The Qt Widgets backend of the tray app's UI layer.
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "tray/qt/desktop_notification.h"
#include "tray/qt/qt_status_item.h"
#include "tray/ui_layer.h"

namespace vantorel {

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
  void openUrl(const std::string& url, std::function<void()> failed) override;
  void notify(const NotificationSpec& notification) override;
  void watchNotificationRefusal(std::function<void(NotificationRefusal)> refused) override;
  std::string relativePhrase(std::int64_t epochSeconds) override;
  std::unique_ptr<Timer> startRepeatingTimer(std::chrono::seconds interval,
                                             std::function<void()> tick) override;
  void runInBackground(std::function<std::function<void()>()> work) override;
  // Flushes standard output and error and ends the process with status 0 at once: a run in
  // flight is abandoned (its configuration write is atomic, so the file stays whole).
  void terminate() override;

 private:
  std::unique_ptr<QtStatusItem> statusItem_;
  std::unique_ptr<DesktopNotifier> notifier_;  // made at the first notification
  QObject mainThread_;  // the receiver of completions; lives on the GUI thread
  int openModals_ = 0;
};

}  // namespace vantorel
