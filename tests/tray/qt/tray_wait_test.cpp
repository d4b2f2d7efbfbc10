// The wait for a tray at start and its windows, and how a StatusNotifier watcher's list of
// items is read.
#include "tray/qt/tray_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <vector>

#include "tray/qt/alert_dialog.h"
#include "tray/qt/tray_registration.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

TEST(WatcherEntry, EveryFormThatHostsWriteGivesTheBusNameAndPath) {
  const struct {
    const char* entry;
    WatcherEntry parsed;
  } cases[] = {
      {":1.10", {":1.10", ""}},
      {"org.kde.StatusNotifierItem-12-1", {"org.kde.StatusNotifierItem-12-1", ""}},
      {":1.10/StatusNotifierItem", {":1.10", "/StatusNotifierItem"}},
      {"org.kde.StatusNotifierItem-12-1/StatusNotifierItem",
       {"org.kde.StatusNotifierItem-12-1", "/StatusNotifierItem"}},
      {":1.13@/StatusNotifierItem", {":1.13", "/StatusNotifierItem"}},
      {":1.13@/org/ayatana/NotificationItem/x", {":1.13", "/org/ayatana/NotificationItem/x"}},
      {"/StatusNotifierItem", {"", "/StatusNotifierItem"}},
      {"", {"", ""}},
  };
  for (const auto& c : cases) {
    const WatcherEntry parsed = parseWatcherEntry(c.entry);
    EXPECT_EQ(parsed.service, c.parsed.service) << c.entry;
    EXPECT_EQ(parsed.path, c.parsed.path) << c.entry;
  }
}

TEST(WatcherEntry, TheItemIsFoundByItsWholeBusNameAtTheItemPath) {
  const QStringList ours = {":1.10", "org.kde.StatusNotifierItem-12-1"};
  const struct {
    QStringList listed;
    bool found;
  } cases[] = {
      {{":1.10"}, true},
      {{":1.10/StatusNotifierItem"}, true},
      {{":1.10@/StatusNotifierItem"}, true},
      {{":1.2/StatusNotifierItem", "org.kde.StatusNotifierItem-12-1/StatusNotifierItem"}, true},
      {{":1.100/StatusNotifierItem", ":1.1@/StatusNotifierItem"}, false},  // other items
      {{"org.kde.StatusNotifierItem-12-10"}, false},
      {{":1.10/MenuBar"}, false},  // not where an item lives
      {{"/StatusNotifierItem"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(watcherListsItem(c.listed, ours), c.found) << c.listed.join(' ').toStdString();
  }
}

TEST(TrayNotice, TheAdviceFitsTheDesktopAndTheWordsWhatTheAppDoes) {
  const struct {
    const char* currentDesktop;
    DesktopKind kind;
  } desktops[] = {
      {"GNOME", DesktopKind::kGnome},      {"ubuntu:GNOME", DesktopKind::kGnome},
      {"gnome", DesktopKind::kGnome},      {"KDE", DesktopKind::kKde},
      {"KDE:GNOME", DesktopKind::kKde},    {"XFCE", DesktopKind::kOther},
      {"X-Cinnamon", DesktopKind::kOther}, {"GNOME-Flashback", DesktopKind::kOther},
      {"", DesktopKind::kOther},
  };
  for (const auto& d : desktops)
    EXPECT_EQ(desktopKind(d.currentDesktop), d.kind) << d.currentDesktop;

  const struct {
    DesktopKind kind;
    std::vector<const char*> says, never;
  } advice[] = {
      {DesktopKind::kGnome,
       {"AppIndicator extension", "gnome-shell-extension-appindicator"},
       {"Plasma", "System Tray widget"}},
      {DesktopKind::kKde, {"KDE Plasma", "System Tray widget"}, {"GNOME", "AppIndicator"}},
      {DesktopKind::kOther, {"notification area"}, {"GNOME", "KDE", "AppIndicator"}},
  };
  for (const auto& a : advice) {
    const AlertSpec notice = noTrayNotice(a.kind);
    const std::string printed =
        noTrayMessage("no system tray is running.", "build/vantorel-helper --sync-once", a.kind);
    EXPECT_EQ(notice.message, "Vantorel Helper found no system tray");
    for (const char* part : a.says) {
      EXPECT_NE(notice.informativeText.find(part), std::string::npos) << part;
      EXPECT_NE(printed.find(part), std::string::npos) << part;
    }
    for (const char* part : a.never) {
      EXPECT_EQ(notice.informativeText.find(part), std::string::npos) << part;
      EXPECT_EQ(printed.find(part), std::string::npos) << part;
    }
    // It waits for OK, and says so; the timer is the way without a tray.
    for (const char* part : {"keeps waiting for one while this window is open", "OK ends",
                             "vantorel-helper --sync-once",
                             "systemctl --user enable --now vantorel-helper-sync.timer"}) {
      EXPECT_NE(notice.informativeText.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(notice.informativeText.find("closes now"), std::string::npos);
    EXPECT_NE(printed.find("with:\n  build/vantorel-helper --sync-once\n"), std::string::npos);
  }
}

// The visible windows of the wait.
std::vector<AlertDialog*> shownDialogs() {
  std::vector<AlertDialog*> shown;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* dialog = dynamic_cast<AlertDialog*>(window); dialog && dialog->isVisible()) {
      shown.push_back(dialog);
    }
  }
  return shown;
}

TEST(TrayWaitWindows, TheNoticeReplacesTheStartingWindowOkEndsTheWaitAndAPanelGetsTheFullWait) {
  // Offscreen: no XEmbed selection owner and no StatusNotifier watcher.
  ASSERT_EQ(trayPresence(), TrayPresence::kNone);
  const struct {
    TrayWaitTimes times;
    qint64 noticeAfterMs;  // at least
    std::string cause;     // how it begins
  } cases[] = {
      // Nothing that a starting panel would bring: the grace.
      {{300ms, 10s}, 300, "no system tray is running."},
      // The limit, as where a watcher's panel has not registered its host.
      {{10s, 1s}, 1000, "no system tray appeared within "},
  };
  for (const auto& c : cases) {
    TrayWait wait(c.times, DesktopKind::kOther);
    EXPECT_STREQ(wait.whereabouts(), kWaitingForTray);
    // A second launch early in the wait, twice: one window.
    QTimer::singleShot(0, [&] {
      wait.showToAnotherLaunch();
      wait.showToAnotherLaunch();
      EXPECT_EQ(shownDialogs().size(), 1u);
    });
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 noticeAt = -1;
    std::vector<std::string> causes;
    const bool found = wait.run([&](const std::string& cause) {
      noticeAt = elapsed.elapsed();
      causes.push_back(cause);
      QTimer::singleShot(50, [&] {
        const auto shown = shownDialogs();
        EXPECT_EQ(shown.size(), 1u) << "the notice took the starting window's place";
        EXPECT_STREQ(wait.whereabouts(), kFoundNoTray);
        wait.showToAnotherLaunch();  // brings the notice forward, opens nothing
        EXPECT_EQ(shownDialogs().size(), 1u);
        for (AlertDialog* dialog : shown) {
          ASSERT_EQ(dialog->buttons().size(), 1u);
          dialog->buttons()[0]->click();  // OK
        }
      });
    });
    EXPECT_FALSE(found);
    ASSERT_EQ(causes.size(), 1u);
    EXPECT_EQ(causes[0].rfind(c.cause, 0), 0u) << causes[0];
    EXPECT_GE(noticeAt, c.noticeAfterMs);
    EXPECT_LT(noticeAt, c.noticeAfterMs + 4000);
    EXPECT_TRUE(shownDialogs().empty());
  }
}

}  // namespace
}  // namespace vantorel
