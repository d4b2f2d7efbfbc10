// The Qt backend: tray icon, alerts, browser, timer, worker threads and quitting.
#include "menubar/qt/qt_ui.h"

#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "menubar/qt/accessory.h"
#include "menubar/qt/alert_dialog.h"
#include "menubar/relative_time.h"

namespace vantorel {
namespace {

class QtTimer : public Timer {
 public:
  QtTimer(std::chrono::seconds interval, std::function<void()> tick) {
    timer_.setTimerType(Qt::VeryCoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    timer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
  }

 private:
  QTimer timer_;
};

}  // namespace

QIcon trayIconImage() {
  QIcon icon;
#ifdef __APPLE__
  const QString variant = QStringLiteral("mask");
#else
  const QString variant = QStringLiteral("tray");
#endif
  for (int size : {16, 22, 24, 32, 48, 64}) {
    icon.addFile(QStringLiteral(":/vantorel/icons/%1-%2.png").arg(variant).arg(size),
                 QSize(size, size));
  }
#ifdef __APPLE__
  icon.setIsMask(true);
#endif
  return icon;
}

QtStatusItem::QtStatusItem() {
#ifndef __APPLE__
  // The context click opens the menu by itself; a plain click opens the same menu. (The
  // macOS menu bar opens it on every click already.)
  QObject::connect(&tray_, &QSystemTrayIcon::activated, [this](auto reason) {
    if (reason == QSystemTrayIcon::Trigger && menu_) menu_->menu().popup(QCursor::pos());
  });
#endif
}

void QtStatusItem::setImage(const std::string& accessibilityDescription) {
  tray_.setIcon(trayIconImage());
  tray_.setToolTip(QString::fromStdString(accessibilityDescription));
  tray_.show();
}

void QtStatusItem::setMenu(std::unique_ptr<Menu> menu) {
  menu_.reset(static_cast<QtMenu*>(menu.release()));
  tray_.setContextMenu(&menu_->menu());
}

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
  return dialog.runModal();
}

void QtUi::openUrl(const std::string& url) {
  const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  if (!address.isValid() || address.scheme().isEmpty()) return;
  QDesktopServices::openUrl(address);
}

std::string QtUi::relativePhrase(std::int64_t epochSeconds) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return relativeDateTimePhrase(epochSeconds, now.count());
}

std::unique_ptr<Timer> QtUi::startRepeatingTimer(std::chrono::seconds interval,
                                                 std::function<void()> tick) {
  return std::make_unique<QtTimer>(interval, std::move(tick));
}

void QtUi::runInBackground(std::function<std::function<void()>()> work) {
  QObject* receiver = &mainThread_;
  // A run needs what a Linux thread gets by default; macOS gives secondary threads 512 KiB.
  QThreadPool::globalInstance()->setStackSize(8 * 1024 * 1024);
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
