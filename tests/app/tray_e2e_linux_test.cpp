// The built helper as a tray app on a virtual X display with an XEmbed tray (Xvfb, trayer),
// driven with xdotool: the icon embeds, the launch sync reaches a loopback server, the menu
// opens beside the icon on either click (also below the panel at a scale factor of 2, and
// narrow with a long status line), "Sync Now" and Ctrl+S sync again, a second launch opens the
// running app's menu, and "Quit Vantorel Helper" ends the process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QRect>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "base/file_lock.h"
#include "config/config.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/tray_desktop.h"
#include "tray/app_delegate.h"
#include "tray/qt/qt_ui.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::VirtualDisplay;
using test::waitFor;

std::optional<QRect> iconWindow(const VirtualDisplay& x, pid_t pid) {
  for (const QRect& w : x.windowsOf(pid)) {
    if (w.width() <= 64 && w.height() <= 64) return w;
  }
  return std::nullopt;
}

// The icon once trayer has stopped moving it (it resizes itself after each embedding).
std::optional<QRect> settledIcon(const VirtualDisplay& x, pid_t pid) {
  std::optional<QRect> last;
  for (int i = 0; i < 50; ++i) {
    auto now = iconWindow(x, pid);
    if (now && last && *now == *last) return now;
    last = now;
    std::this_thread::sleep_for(200ms);
  }
  return std::nullopt;
}

std::optional<QRect> menuWindow(const VirtualDisplay& x, pid_t pid) {
  for (const QRect& w : x.windowsOf(pid)) {
    if (w.height() > 100) return w;
  }
  return std::nullopt;
}

// The tray menu as the helper builds it, laid out by Qt on the same display, so that the
// test knows where each entry is. Its status item is a stand-in: no second tray icon.
class MenuLayout : public QtUi {
 public:
  StatusItem& createStatusItem() override { return item_; }
  TrayMenu& menu() { return item_.menu_.menu(); }

  // The centre of entry `title` in a menu window at `window`.
  QPoint entryCentre(const std::string& title, const QRect& window) {
    TrayMenu& m = menu();
    const QSize size = m.sizeHint();
    for (QAction* action : m.actions()) {
      if (action->text().toStdString() != title) continue;
      const QRect entry = m.actionGeometry(action);
      // Scaled, in case the helper's menu came out a little taller (another font).
      const int y = entry.center().y() * window.height() / size.height();
      return {window.x() + 40, window.y() + y};
    }
    ADD_FAILURE() << "no entry " << title;
    return {};
  }

 private:
  struct Item : StatusItem {
    void setImage(const std::string&) override {}
    void setAlertMark(bool) override {}
    void setToolTip(const std::string&) override {}
    Menu& menu() override { return menu_; }
    void attachMenu() override {}
    bool openMenu() override { return false; }
    bool iconShown() override { return true; }
    QtMenu menu_;
  } item_;
};

// No StatusNotifier host on the bus, so Qt takes the XEmbed tray when there is one; a second
// launch still reaches the first over the bus.
using TrayApp = test::TrayDesktop;

TEST_F(TrayApp, EmbedsSyncsOnLaunchAndFromTheMenuAndQuits) {
  const VirtualDisplay& x = *display_;

  test::SqliteFixture db(home_ / "kordo.sqlite");
  test::IngestTestServer server;
  writeConfig({{"token", "vth_e2e"}, {"apiUrl", server.baseUrl()}}, configFileURL(home_.path()));
  std::filesystem::create_directories(home_ / "runtime");
  std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);
  const std::map<std::string, std::string> environment = {
      {"HOME", home_.path().string()},
      {"DISPLAY", x.name()},
      {"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
      {"XDG_RUNTIME_DIR", (home_ / "runtime").string()},
      {"VANTOREL_LOCAL_DB_PATH", db.path().string()},
      {"TZ", "UTC"}};

  // The helper starts before the tray, as at login, and must wait for it.
  test::ChildProcess helper({test::helperBinary()}, environment, home_ / "helper.log");
  // It takes its lock (beside the configuration) before it looks for a tray.
  ASSERT_TRUE(
      waitFor([&] { return lockHeldElsewhere(home_ / ".config/vantorel/helper.lock"); }, 20s))
      << helper.log();
  ASSERT_TRUE(helper.running()) << helper.log();
  test::ChildProcess tray({programs_.trayer, "--edge", "top", "--align", "right", "--widthtype",
                           "request", "--height", "24", "--SetDockType", "true"},
                          {{"DISPLAY", x.name()}}, home_ / "trayer.log");

  auto icon = waitFor([&] { return iconWindow(x, helper.pid()); }, 15s);
  ASSERT_TRUE(icon.has_value()) << helper.log();
  icon = settledIcon(x, helper.pid());
  ASSERT_TRUE(icon.has_value());
  EXPECT_LT(icon->bottom(), 24) << "the icon sits inside the tray strip";
  ASSERT_TRUE(server.waitForRequests(1, 20s)) << helper.log();
  EXPECT_EQ(server.requests()[0].authorization, "Bearer vth_e2e");

  // Lay out the same menu on the same display to find its entries.
  qputenv("QT_QPA_PLATFORM", "xcb");
  qputenv("DISPLAY", QByteArray::fromStdString(x.name()));
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((home_ / "runtime").string()));
  for (const char* name : {"QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR",
                           "XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS"}) {
    qunsetenv(name);
  }
  int argc = 1;
  char name[] = "app_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  MenuLayout layout;
  SyncSettings unused;
  AppDelegate reference(layout, unused, [](const SyncSettings&) { return SyncResult{}; });
  reference.launch();  // the same menu, on the stand-in item

  // Either click opens the menu beside the icon: below it, since the tray is at the top, and
  // never over it.
  for (const char* button : {"1", "3"}) {
    x.xdotool({"mousemove", std::to_string(icon->center().x()), std::to_string(icon->center().y()),
               "click", button});
    const auto menu = waitFor([&] { return menuWindow(x, helper.pid()); }, 10s);
    ASSERT_TRUE(menu.has_value()) << "button " << button << " opens the menu; icon at " << icon->x()
                                  << "," << icon->y() << "\n"
                                  << helper.log();
    EXPECT_GE(menu->top(), icon->bottom()) << button;
    EXPECT_LE(menu->top(), icon->bottom() + 4) << button;
    EXPECT_FALSE(menu->intersects(*icon)) << button;
    x.xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return !menuWindow(x, helper.pid()); }, 10s)) << button;
  }

  x.click(icon->center());
  auto menu = waitFor([&] { return menuWindow(x, helper.pid()); }, 10s);
  ASSERT_TRUE(menu.has_value());
  x.click(layout.entryCentre("Sync Now", *menu));
  EXPECT_TRUE(server.waitForRequests(2, 20s)) << helper.log();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(server.requests().size(), 2u);
  ASSERT_TRUE(waitFor([&] { return !menuWindow(x, helper.pid()); }, 10s));

  // The app draws this menu, so its key equivalents are shown and act while it is open.
  x.click(icon->center());
  ASSERT_TRUE(waitFor([&] { return menuWindow(x, helper.pid()); }, 10s));
  x.xdotool({"key", "ctrl+s"});
  EXPECT_TRUE(server.waitForRequests(3, 20s)) << "Ctrl+S syncs\n" << helper.log();
  ASSERT_TRUE(waitFor([&] { return !menuWindow(x, helper.pid()); }, 10s));

  // Started again, the helper shows the running one: its menu opens beside the icon.
  const auto second = test::runProcess({test::helperBinary()}, environment, 20s);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
  menu = waitFor([&] { return menuWindow(x, helper.pid()); }, 10s);
  ASSERT_TRUE(menu.has_value()) << "the second launch opens the running app's menu";
  EXPECT_FALSE(menu->intersects(*icon));

  x.click(layout.entryCentre("Quit Vantorel Helper", *menu));
  EXPECT_EQ(helper.waitForExit(5s), 0) << helper.log();
  EXPECT_EQ(helper.log().find("Sync failed"), std::string::npos);
}

// At a scale factor of 2 Qt's geometry is in logical pixels, rounded: the icon in trayer's
// corner came out a pixel nearer the right edge than the top, and the menu opened over the
// panel. A failed run's long message (the missing database's path) also stays within a
// narrow menu.
TEST_F(TrayApp, AtScaleFactorTwoTheMenuOpensBelowThePanelAndStaysNarrow) {
  const VirtualDisplay& x = *display_;
  writeConfig({{"token", "vth_e2e"}, {"apiUrl", "http://127.0.0.1:9"}},
              configFileURL(home_.path()));
  test::ChildProcess tray({programs_.trayer, "--edge", "top", "--align", "right", "--widthtype",
                           "request", "--height", "24", "--SetDockType", "true"},
                          {{"DISPLAY", x.name()}}, home_ / "trayer.log");
  test::ChildProcess helper(
      {test::helperBinary()},
      {{"HOME", home_.path().string()},
       {"DISPLAY", x.name()},
       {"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
       {"QT_SCALE_FACTOR", "2"},
       {"VANTOREL_LOCAL_DB_PATH",
        (home_ / "a-folder-with-a-long-name/that-holds-no/kordo.sqlite").string()}},
      home_ / "helper.log");
  ASSERT_TRUE(waitFor([&] { return iconWindow(x, helper.pid()); }, 15s)) << helper.log();
  const auto icon = settledIcon(x, helper.pid());
  ASSERT_TRUE(icon.has_value()) << helper.log();
  ASSERT_LT(icon->bottom(), 24) << "the icon sits inside the tray strip";
  // The launch run fails at once (no database, before any connection), long before the icon
  // has settled: the status line holds the long message now.
  x.click(icon->center());
  const auto menu = waitFor([&] { return menuWindow(x, helper.pid()); }, 10s);
  ASSERT_TRUE(menu.has_value()) << helper.log();
  EXPECT_GE(menu->top(), 24) << "below the 24-pixel panel, not over it";
  EXPECT_LE(menu->top(), 28);
  EXPECT_FALSE(menu->intersects(*icon));
  EXPECT_LE(menu->right(), 1023) << "on the screen";
  RecordProperty("menu_width_at_scale_2", menu->width());
  // About 700 pixels here; a title that could take the work area made it over 950.
  EXPECT_LT(menu->width(), 1024 * 4 / 5) << "narrow, despite the long message";
  x.xdotool({"key", "Escape"});
}

TEST_F(TrayApp, ASecondStartDuringTheTrayWaitSaysThatTheFirstIsStillStarting) {
  const std::map<std::string, std::string> environment = {
      {"HOME", home_.path().string()},
      {"DISPLAY", display_->name()},
      {"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
      {"VANTOREL_LOCAL_DB_PATH", (home_ / "none.sqlite").string()}};
  int argc = 1;
  char name[] = "app_test";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  // A panel that is starting: its watcher is up, its host not yet. The first launch waits
  // for it, and answers another launch once its name is on the bus.
  const test::StatusNotifierHost starting(bus_->address(), "starting", 0,
                                          test::WatcherEntryForm::kBusNameAndPath, false);
  ASSERT_TRUE(starting.serving());
  test::ChildProcess first({test::helperBinary()}, environment, home_ / "first.log");
  QDBusConnection probe =
      QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), "probe");
  ASSERT_TRUE(probe.isConnected());
  ASSERT_TRUE(waitFor(
      [&] { return probe.interface()->isServiceRegistered("com.vantorel.helper").value(); }, 20s))
      << first.log();
  ASSERT_TRUE(first.running()) << first.log();
  EXPECT_TRUE(display_->windowIdsOf(first.pid()).empty()) << "nothing on screen while it waits";
  const auto second = test::runProcess({test::helperBinary()}, environment, 20s);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("already running for this user. It is still starting: it waits for "
                            "a system tray"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(second.err.find("icon is in"), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("works alongside it: " + test::helperBinary() + " --sync-once\n"),
            std::string::npos)
      << second.err;
  // A launcher hides standard error: the first one says it on screen, in one window however
  // often it is started.
  ASSERT_TRUE(waitFor([&] { return display_->windowIdsOf(first.pid()).size() == 1; }, 10s))
      << first.log();
  EXPECT_EQ(test::runProcess({test::helperBinary()}, environment, 20s).exitCode, 1);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(display_->windowIdsOf(first.pid()).size(), 1u);
  EXPECT_TRUE(first.running()) << "the first one still waits";
  QDBusConnection::disconnectFromBus("probe");
}

// The helper of the no-tray cases, with a token and a loopback server for its launch sync.
class NoTray : public test::TrayDesktop {
 protected:
  void SetUp() override {
    TrayDesktop::SetUp();
    if (desktopMissing()) return;
    writeConfig({{"token", "vth_e2e"}, {"apiUrl", server_.baseUrl()}}, configFileURL(home_.path()));
  }
  void start(const std::string& currentDesktop) {
    started_ = std::chrono::steady_clock::now();
    helper_.emplace(
        std::vector<std::string>{test::helperBinary()},
        std::map<std::string, std::string>{{"HOME", home_.path().string()},
                                           {"DISPLAY", display_->name()},
                                           {"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
                                           {"XDG_CURRENT_DESKTOP", currentDesktop},
                                           {"VANTOREL_LOCAL_DB_PATH", db_.path().string()},
                                           {"TZ", "UTC"}},
        home_ / "helper.log");
  }
  // The notice's window, once it shows, and how long after the start it came.
  std::optional<std::string> notice() {
    const auto id = waitFor(
        [&]() -> std::optional<std::string> {
          for (const QRect& w : display_->windowsOf(helper_->pid())) {
            if (w.height() <= 64) return std::nullopt;  // an icon
          }
          const auto ids = display_->windowIdsOf(helper_->pid());
          if (ids.empty()) return std::nullopt;
          return ids.front();
        },
        20s);
    noticeAfter_ = std::chrono::steady_clock::now() - started_;
    return id;
  }

  test::SqliteFixture db_{home_ / "kordo.sqlite"};
  test::IngestTestServer server_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::duration noticeAfter_{};
  std::optional<test::ChildProcess> helper_;  // declared last: ends first
};

TEST_F(NoTray, AWindowSaysSoAtOnceTheLaunchSyncRunsAndOkEndsTheApp) {
  start("ubuntu:GNOME");
  const auto window = notice();
  ASSERT_TRUE(window.has_value()) << helper_->log();
  // Not the half minute that a starting panel gets: nothing on the bus or the display is one.
  EXPECT_LT(noticeAfter_, 10s);
  EXPECT_TRUE(helper_->running()) << "it waits for the window to be closed";
  ASSERT_TRUE(server_.waitForRequests(1, 20s)) << helper_->log();
  EXPECT_EQ(server_.requests()[0].authorization, "Bearer vth_e2e");
  ASSERT_TRUE(
      waitFor([&] { return helper_->log().find("Synced: daily ") != std::string::npos; }, 10s))
      << helper_->log();
  const std::string log = helper_->log();
  for (const std::string& part :
       std::vector<std::string>{"cannot show its tray icon: no system tray is running.",
                                "gnome-shell-extension-appindicator",
                                "with:\n  " + test::helperBinary() + " --sync-once\n"}) {
    EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
  }
  display_->pressKey(*window, "Return");
  EXPECT_EQ(helper_->waitForExit(10s), 1) << helper_->log();
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(NoTray, ATrayThatStartsWhileTheWindowIsOpenStillGetsTheIcon) {
  start("KDE");
  ASSERT_TRUE(notice().has_value()) << helper_->log();
  EXPECT_NE(helper_->log().find("System Tray widget"), std::string::npos) << helper_->log();
  EXPECT_EQ(helper_->log().find("GNOME"), std::string::npos) << helper_->log();
  test::ChildProcess tray({programs_.trayer, "--edge", "top", "--align", "right", "--widthtype",
                           "request", "--height", "24", "--SetDockType", "true"},
                          {{"DISPLAY", display_->name()}}, home_ / "trayer.log");
  // The window closes by itself, and the icon embeds: only a small window is left.
  ASSERT_TRUE(waitFor(
      [&] {
        const auto windows = display_->windowsOf(helper_->pid());
        return windows.size() == 1 && windows[0].height() <= 64;
      },
      15s))
      << helper_->log();
  EXPECT_TRUE(helper_->running());
  // The background run, then the tray app's own launch run.
  EXPECT_TRUE(server_.waitForRequests(2, 20s)) << helper_->log();
}

}  // namespace
}  // namespace vantorel
