// The built helper as a tray app on a virtual X display with an XEmbed tray (Xvfb, trayer),
// driven with xdotool: the icon embeds, the launch sync reaches a loopback server, the menu
// opens on a click, "Sync Now" syncs again, and "Quit Vantorel Helper" ends the process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRect>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "config/config.h"
#include "menubar/app_delegate.h"
#include "menubar/qt/qt_ui.h"
#include "tests/support/child_process.h"
#include "tests/support/run_process.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

// Polls `probe` every 100 ms until it gives a value or `limit` passes.
template <typename Probe>
auto waitFor(Probe probe, std::chrono::milliseconds limit) -> decltype(probe()) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto value = probe()) return value;
    if (std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(100ms);
  }
}

// The display number that Xvfb chose (-displayfd 1 writes it to its log once it is ready).
std::optional<int> chosenDisplay(const test::ChildProcess& xServer) {
  std::istringstream log(xServer.log());
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
      return std::stoi(line);
    }
  }
  return std::nullopt;
}

class XDisplay {
 public:
  explicit XDisplay(const std::string& xdotool) : xdotool_(xdotool) {}
  std::string name;

  test::ProcessResult xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), xdotool_);
    return test::runProcess(args, {{"DISPLAY", name}}, 10s);
  }
  // The visible windows of process `pid`, with their screen geometry.
  std::vector<QRect> windowsOf(pid_t pid) const {
    std::vector<QRect> windows;
    std::istringstream ids(xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}).out);
    for (std::string id; ids >> id;) {
      std::istringstream shell(xdotool({"getwindowgeometry", "--shell", id}).out);
      int x = 0, y = 0, w = 0, h = 0;
      for (std::string line; std::getline(shell, line);) {
        std::sscanf(line.c_str(), "X=%d", &x);
        std::sscanf(line.c_str(), "Y=%d", &y);
        std::sscanf(line.c_str(), "WIDTH=%d", &w);
        std::sscanf(line.c_str(), "HEIGHT=%d", &h);
      }
      windows.emplace_back(x, y, w, h);
    }
    return windows;
  }
  void click(QPoint at) const {
    xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
  }

 private:
  std::string xdotool_;
};

std::optional<QRect> iconWindow(const XDisplay& x, pid_t pid) {
  for (const QRect& w : x.windowsOf(pid)) {
    if (w.width() <= 64 && w.height() <= 64) return w;
  }
  return std::nullopt;
}

// The icon once trayer has stopped moving it (it resizes itself after each embedding).
std::optional<QRect> settledIcon(const XDisplay& x, pid_t pid) {
  std::optional<QRect> last;
  for (int i = 0; i < 50; ++i) {
    auto now = iconWindow(x, pid);
    if (now && last && *now == *last) return now;
    last = now;
    std::this_thread::sleep_for(200ms);
  }
  return std::nullopt;
}

std::optional<QRect> menuWindow(const XDisplay& x, pid_t pid) {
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
  TrayMenu& menu() { return static_cast<QtMenu*>(item_.menu.get())->menu(); }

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
    void setMenu(std::unique_ptr<Menu> m) override { menu = std::move(m); }
    bool openMenu() override { return false; }
    std::unique_ptr<Menu> menu;
  } item_;
};

TEST(TrayApp, EmbedsSyncsOnLaunchAndFromTheMenuAndQuits) {
  const std::string xvfb = test::findProgram("Xvfb");
  const std::string trayer = test::findProgram("trayer");
  const std::string xdotoolPath = test::findProgram("xdotool");
  if (xvfb.empty() || trayer.empty() || xdotoolPath.empty()) {
    GTEST_SKIP() << "needs Xvfb, trayer and xdotool (scripts/test installs them)";
  }
  test::TempDir home;
  test::ChildProcess xServer(
      {xvfb, "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {},
      home / "xvfb.log");
  const auto display = waitFor([&] { return chosenDisplay(xServer); }, 10s);
  ASSERT_TRUE(display.has_value()) << xServer.log();
  XDisplay x(xdotoolPath);
  x.name = ":" + std::to_string(*display);

  test::SqliteFixture db(home / "kordo.sqlite");
  test::IngestTestServer server;
  writeConfig({{"token", "vth_e2e"}, {"apiUrl", server.baseUrl()}}, configFileURL(home.path()));
  std::filesystem::create_directories(home / "runtime");
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);

  // The helper starts before the tray, as at login, and must wait for it.
  test::ChildProcess helper({test::helperBinary()},
                            {{"HOME", home.path().string()},
                             {"DISPLAY", x.name},
                             {"XDG_RUNTIME_DIR", (home / "runtime").string()},
                             {"VANTOREL_LOCAL_DB_PATH", db.path().string()},
                             {"TZ", "UTC"}},
                            home / "helper.log");
  std::this_thread::sleep_for(700ms);
  ASSERT_TRUE(helper.running()) << helper.log();
  test::ChildProcess tray({trayer, "--edge", "top", "--align", "right", "--widthtype", "request",
                           "--height", "24", "--SetDockType", "true"},
                          {{"DISPLAY", x.name}}, home / "trayer.log");

  auto icon = waitFor([&] { return iconWindow(x, helper.pid()); }, 15s);
  ASSERT_TRUE(icon.has_value()) << helper.log();
  icon = settledIcon(x, helper.pid());
  ASSERT_TRUE(icon.has_value());
  EXPECT_LT(icon->bottom(), 24) << "the icon sits inside the tray strip";
  ASSERT_TRUE(server.waitForRequests(1, 20s)) << helper.log();
  EXPECT_EQ(server.requests()[0].authorization, "Bearer vth_e2e");

  // Lay out the same menu on the same display to find its entries.
  qputenv("QT_QPA_PLATFORM", "xcb");
  qputenv("DISPLAY", QByteArray::fromStdString(x.name));
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((home / "runtime").string()));
  for (const char* name :
       {"QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR", "XDG_CURRENT_DESKTOP"}) {
    qunsetenv(name);
  }
  int argc = 1;
  char name[] = "tray_e2e_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  MenuLayout layout;
  SyncSettings unused;
  AppDelegate reference(layout, unused, [](const SyncSettings&) { return SyncResult{}; });
  reference.statusItem = &layout.createStatusItem();
  reference.buildMenu();

  x.click(icon->center());
  auto menu = waitFor([&] { return menuWindow(x, helper.pid()); }, 10s);
  ASSERT_TRUE(menu.has_value()) << "a click on the icon opens the menu; icon at " << icon->x()
                                << "," << icon->y() << "\n"
                                << helper.log();
  x.click(layout.entryCentre("Sync Now", *menu));
  EXPECT_TRUE(server.waitForRequests(2, 20s)) << helper.log();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(server.requests().size(), 2u);

  ASSERT_TRUE(waitFor([&] { return !menuWindow(x, helper.pid()); }, 10s));
  icon = settledIcon(x, helper.pid());
  ASSERT_TRUE(icon.has_value());
  x.click(icon->center());
  menu = waitFor([&] { return menuWindow(x, helper.pid()); }, 10s);
  ASSERT_TRUE(menu.has_value());
  x.click(layout.entryCentre("Quit Vantorel Helper", *menu));
  EXPECT_EQ(helper.waitForExit(5s), 0) << helper.log();
  EXPECT_EQ(helper.log().find("Sync failed"), std::string::npos);
}

}  // namespace
}  // namespace vantorel
