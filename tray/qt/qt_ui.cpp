// The Qt backend: the status item, alerts, browser, timer, worker threads and quitting.
#include "tray/qt/qt_ui.h"

#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <cstdio>

#include "base/relative_time.h"
#include "tray/qt/accessory.h"
#include "tray/qt/alert_dialog.h"
#include "tray/qt/desktop_notification.h"
#include "tray/qt/page_opener.h"
#include "tray/qt/wake_timer.h"

namespace vantorel {

void QtUi::becomeAccessory() {
  // Closing the last dialog must not end a tray app.
  QApplication::setQuitOnLastWindowClosed(false);
  makeAccessoryApplication();
}

StatusItem& QtUi::createStatusItem() {
  statusItem_ = std::make_unique<QtStatusItem>();
  return *statusItem_;
}

AlertResponse QtUi::runModal(const AlertSpec& alert) {
  AlertDialog dialog(alert);
  ++openModals_;
  const AlertResponse response = dialog.runModal();
  --openModals_;
  return response;
}

QtUi::QtUi() {
  // A run needs what a Linux thread gets by default; macOS gives secondary threads 512 KiB.
  QThreadPool::globalInstance()->setStackSize(8 * 1024 * 1024);
}

void QtUi::raiseModal() {
  if (QWidget* dialog = QApplication::activeModalWidget()) bringToFront(*dialog);
}

void QtUi::openUrl(const std::string& url, std::function<void()> failed) {
  const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  if (!address.isValid() || address.scheme().isEmpty()) return failed();
  // An opener may report long after this call; by then the layer (and the delegate that
  // `failed` calls) may be gone.
  openInBrowser(address, [alive = QPointer<QObject>(&mainThread_), failed = std::move(failed)] {
    if (alive) failed();
  });
}

void QtUi::notify(const NotificationSpec& notification) {
  if (!notifier_) notifier_ = std::make_unique<DesktopNotifier>();
  notifier_->show(notification);
}

void QtUi::watchNotificationRefusal(std::function<void(NotificationRefusal)> refused) {
  vantorel::watchNotificationRefusal(std::move(refused));
}

std::string QtUi::relativePhrase(std::int64_t epochSeconds) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return relativeDateTimePhrase(epochSeconds, now.count());
}

std::unique_ptr<Timer> QtUi::startRepeatingTimer(std::chrono::seconds interval,
                                                 std::function<void()> tick) {
  return std::make_unique<WakeAwareTimer>(interval, std::move(tick));
}

void QtUi::runInBackground(std::function<std::function<void()>()> work) {
  QObject* receiver = &mainThread_;
  QThreadPool::globalInstance()->start([work = std::move(work), receiver] {
    std::function<void()> completion = work();
    QMetaObject::invokeMethod(receiver, std::move(completion), Qt::QueuedConnection);
  });
}

void QtUi::terminate() {
  if (statusItem_) statusItem_->trayIcon().hide();
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace vantorel
