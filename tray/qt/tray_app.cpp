// The tray launch: instance lock, display and tray checks, Qt application, delegate.
#include "tray/qt/tray_app.h"

#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "base/desktop_words.h"
#include "base/sync_error.h"
#include "config/environment.h"
#include "config/instance_lock.h"
#include "sync/ingest_answer.h"
#include "tray/app_delegate.h"
#include "tray/graphical_session.h"
#include "tray/qt/accessory.h"
#include "tray/qt/instance_activation.h"
#include "tray/qt/qt_ui.h"
#include "tray/qt/tray_wait.h"

namespace vantorel {
namespace {

// Ends the process once a QApplication has existed. Workers may still hold queued completions
// for the UI, and tearing Qt down through exit() has made LeakSanitizer's exit-time scan crash
// now and then; nothing is left to save by then, so end here.
[[noreturn]] void endTrayProcess(int status) {
  std::fflush(nullptr);
  ::_exit(status);
}

// The launch's sync, run in the background while no tray shows the icon: the data still
// goes up, and the outcome goes to standard error in one-shot mode's words.
class BackgroundSync {
 public:
  BackgroundSync() = default;
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;
  ~BackgroundSync() {
    if (thread_.joinable()) thread_.join();
  }

  void start(const SyncSettings& settings) {
    if (thread_.joinable()) return;
    thread_ = std::thread([this, settings] {
      std::string line;
      try {
        const SyncResult result = performSync(settings);
        line = syncedLine(result);
        if (result.recordError) line += "\n" + result.recordError->sentence();
      } catch (const std::exception& error) {
        line = "Sync failed: " + describeError(error);
      } catch (...) {
        line = "Sync failed: An unexpected error stopped the sync.";
      }
      std::cerr << line << std::endl;
      done_ = true;
    });
  }

  // Waits for the run under way, if any, with the event loop running: another launch still
  // gets its answer meanwhile. A run ends within the sync's own time limits.
  void finish() {
    if (!thread_.joinable()) return;
    while (!done_) {
      QEventLoop pause;
      QTimer::singleShot(50, &pause, &QEventLoop::quit);
      pause.exec();
    }
    thread_.join();
  }

 private:
  std::thread thread_;
  std::atomic<bool> done_{false};
};

}  // namespace

int runTrayApp(int argc, char** argv, const SyncSettings& settings,
               const TrayLaunchOptions& options) {
  // How the user runs this same program for one sync: by the name it was started by.
  const std::string syncOnce = oneShotCommand(argc > 0 && argv[0] ? argv[0] : "");
  std::optional<InstanceLock> lock;
  try {
    lock = InstanceLock::acquireFirst(instanceLockFiles(settings.configFile));
  } catch (const std::exception& error) {
    std::cerr << "Vantorel Helper cannot start: " << error.what() << "\n";
    return 1;
  }
  if (!lock) {
    // Started from the desktop, the user then sees the running one. Not from a terminal
    // without a display (an SSH login): a window popping up on the desktop would surprise.
    std::optional<std::string> whereabouts;
    if (!missingGraphicalSession()) whereabouts = activateRunningInstance();
    // Only what the running one said of its icon: it may still wait for a tray, or have
    // lost its panel.
    std::cerr << "Vantorel Helper is already running for this user."
              << (whereabouts && !whereabouts->empty() ? " " + *whereabouts : std::string())
              << "\nA one-shot sync works alongside it: " << syncOnce << "\n";
    return 1;
  }
  if (!lock->held()) {
    std::cerr << "Vantorel Helper starts without its single-instance lock: "
              << lock->unlockedReason()
              << ".\nThe file system of the configuration directory has no file locks; "
                 "start only one tray app at a time.\n";
  }
  if (const auto missing = missingGraphicalSession()) {
    // Qt would abort with a platform-plugin error of its own; say what is wrong instead.
    std::cerr << "Vantorel Helper cannot start its tray app: there is no graphical session ("
              << *missing << ").\nWithout a desktop (for example over SSH), sync from the "
              << "command line or a timer with:\n  " << syncOnce << "\n";
    return 1;
  }

  QApplication app(argc, argv);
  // Also the title that a panel shows for the item (in its list of hidden icons, say).
  QApplication::setApplicationName(QStringLiteral("Vantorel Helper"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vantorel Helper"));
  QApplication::setDesktopFileName(QStringLiteral("com.vantorel.helper"));
  QApplication::setQuitOnLastWindowClosed(false);
  // Answers another launch from here on, the wait for a tray included: the lock is taken.
  AppDelegate* running = nullptr;
  const DesktopKind kind = desktopKind(environmentValue("XDG_CURRENT_DESKTOP").value_or(""));
  TrayWait wait({options.trayGrace, options.trayWait}, kind);
  InstanceActivation activation(
      [&running, &wait] {
        if (running) return running->showRunningInstance();
        if (QWidget* modal = QApplication::activeModalWidget()) return bringToFront(*modal);
        wait.showToAnotherLaunch();
      },
      [&running, &wait] {
        return running ? running->iconWhereabouts() : std::string(wait.whereabouts());
      });
  BackgroundSync launchSync;
  const bool trayFound = wait.run([&](const std::string& cause) {
    std::cerr << noTrayMessage(cause, syncOnce, kind);
    launchSync.start(settings);
  });
  // A run of the delegate would overlap one still under way, and cutting it short at the
  // end could lose its record.
  launchSync.finish();
  if (!trayFound) endTrayProcess(1);
  wait.closeWindows();  // the icon answers another launch from here on

  QtUi ui;
  AppDelegate delegate(ui, settings);
  delegate.launch();
  running = &delegate;
  endTrayProcess(QApplication::exec());
}

}  // namespace vantorel
