// Waiting for a tray at start, and what to say when none came.
#include "tray/qt/tray_wait.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "base/text.h"
#include "tray/app_delegate.h"
#include "tray/qt/accessory.h"
#include "tray/qt/alert_dialog.h"

namespace vantorel {
namespace {

// How to get a tray on `desktop`, in a sentence or two.
std::string trayAdvice(DesktopKind desktop) {
  switch (desktop) {
    case DesktopKind::kGnome:
      return "GNOME shows tray icons only with the AppIndicator extension: install it (Debian "
             "package gnome-shell-extension-appindicator) and turn it on in Extensions, then "
             "start Vantorel Helper again.";
    case DesktopKind::kKde:
      return "On KDE Plasma, the System Tray widget of a panel shows tray icons: add it to a "
             "panel (right-click the panel, Add Widgets\u2026, System Tray).";
    case DesktopKind::kOther:
      break;
  }
  return "Add a system tray (also called a notification area or status area) to a panel of "
         "your desktop, or start a panel that has one.";
}

}  // namespace

DesktopKind desktopKind(std::string_view currentDesktop) {
  while (!currentDesktop.empty()) {
    const auto colon = currentDesktop.find(':');
    const std::string name = asciiLowercase(currentDesktop.substr(0, colon));
    if (name == "gnome") return DesktopKind::kGnome;
    if (name == "kde") return DesktopKind::kKde;
    if (colon == std::string_view::npos) break;
    currentDesktop.remove_prefix(colon + 1);
  }
  return DesktopKind::kOther;
}

std::string noTrayMessage(const std::string& cause, const std::string& syncOnce,
                          DesktopKind desktop) {
  return "Vantorel Helper cannot show its tray icon: " + cause + "\n" + trayAdvice(desktop) +
         "\nOr sync from the command line or a timer with:\n  " + syncOnce + "\n";
}

AlertSpec noTrayNotice(DesktopKind desktop) {
  return {"Vantorel Helper found no system tray",
          "Vantorel Helper shows its icon in a system tray, and none is running now. It keeps "
          "waiting for one while this window is open: when a tray starts, this window closes "
          "and the icon appears. OK ends Vantorel Helper.\n\n" +
              trayAdvice(desktop) +
              "\n\nWithout a tray, the systemd user timer syncs every 15 minutes by running "
              "vantorel-helper --sync-once. Turn it on with:\n"
              "systemctl --user enable --now vantorel-helper-sync.timer",
          AlertStyle::kWarning,
          {},
          {}};
}

AlertSpec stillStartingNotice() {
  return {menu_text::kAlreadyRunning,
          std::string(kWaitingForTray) + " The icon appears as soon as a tray is there.",
          AlertStyle::kInformational,
          {},
          {}};
}

TrayWait::TrayWait(TrayWaitTimes times, DesktopKind desktop) : times_(times), desktop_(desktop) {}

TrayWait::~TrayWait() = default;

bool TrayWait::run(const std::function<void(const std::string& cause)>& noTray) {
  QElapsedTimer elapsed;
  elapsed.start();
  for (;;) {
    const TrayPresence presence = trayPresence();
    if (presence == TrayPresence::kShown) {
      closeWindows();
      return true;
    }
    const bool none = presence == TrayPresence::kNone && elapsed.elapsed() >= times_.grace.count();
    if (!notice_ && (none || elapsed.elapsed() >= times_.limit.count())) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(times_.limit).count();
      noTray(none ? std::string("no system tray is running.")
                  : "no system tray appeared within " + std::to_string(seconds) + " seconds.");
      starting_.reset();  // one window at a time
      notice_ = std::make_unique<AlertDialog>(noTrayNotice(desktop_));
      QObject::connect(notice_.get(), &QDialog::finished, [this] { noticeClosed_ = true; });
      notice_->show();
      bringToFront(*notice_);
    }
    // The event loop runs meanwhile: another launch's question gets its answer, and the
    // notice its keys.
    QEventLoop pause;
    QTimer::singleShot(250, &pause, &QEventLoop::quit);
    if (notice_) QObject::connect(notice_.get(), &QDialog::finished, &pause, &QEventLoop::quit);
    pause.exec();
    if (noticeClosed_) return false;
  }
}

void TrayWait::showToAnotherLaunch() {
  if (notice_) return bringToFront(*notice_);
  if (!starting_) {
    starting_ = std::make_unique<AlertDialog>(stillStartingNotice());
    starting_->show();
  }
  bringToFront(*starting_);
}

void TrayWait::closeWindows() {
  starting_.reset();
  notice_.reset();
}

const char* TrayWait::whereabouts() const { return notice_ ? kFoundNoTray : kWaitingForTray; }

}  // namespace vantorel
