// The built helper as a tray app on Wayland: a headless sway with waybar's tray (the panel
// that draws the StatusNotifier item and its menu), the helper on Qt's Wayland platform, and
// a virtual pointer that clicks as a user does. A plain click opens the panel's own menu,
// whose entries work; the helper never opens a window of its own for the menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>

#include "config/config.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/tray_x_display.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

const test::ServerAnswer kAccepted(200, R"({"inserted":{"daily":14,"sleep":0,"workouts":0}})");

// The layout: one 1280x800 output; a 26-pixel bar on top with the tray alone in its middle,
// and its menus drawn with fixed entry heights, so that entries have known places. The
// panel's menu opens below the pointer: 30 pixels an entry, 2 a separator, so "Sync Now"
// (after the two information entries and a separator) is at 13 + 60 + 2 + 15.
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kIconX = 640;
constexpr int kIconY = 13;
constexpr int kSyncNowY = 90;
constexpr const char* kWaybarConfig =
    R"({"layer": "top", "position": "top", "height": 26, "modules-center": ["tray"],
"tray": {"icon-size": 20}})";
constexpr const char* kWaybarStyle = R"(* { font-size: 12px; }
menu { padding: 0; margin: 0; }
menu menuitem { min-height: 30px; padding: 0 8px; margin: 0; }
menu separator { min-height: 2px; margin: 0; padding: 0; }
)";
constexpr uid_t kDesktopUser = 65534;  // sway will not run as root

std::string program(const std::string& name) { return test::findProgram(name); }

// The Python that another user can run too (not a per-user shim).
std::string systemPython() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : program("python3");
}

class WaylandTray : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* needed :
         {"sway", "swaymsg", "waybar", "dbus-run-session", "dbus-send", "timeout"}) {
      if (program(needed).empty()) GTEST_SKIP() << "needs " << needed;
    }
    if (::geteuid() == 0) {
      if (program("setpriv").empty()) GTEST_SKIP() << "needs setpriv to run sway as a user";
      asUser_ = {program("setpriv"), "--reuid=" + std::to_string(kDesktopUser),
                 "--regid=" + std::to_string(kDesktopUser), "--clear-groups"};
    }
    server_.setAnswer(kAccepted);
    writeConfig({{"token", "vth_wayland"}, {"apiUrl", server_.baseUrl()}},
                configFileURL(home_.path()));
    test::writeFile(home_ / "waybar.json", kWaybarConfig);
    test::writeFile(home_ / "waybar.css", kWaybarStyle);
    const std::string home = home_.path().string();
    test::writeFile(home_ / "sway.conf", "output HEADLESS-1 resolution " + std::to_string(kWidth) +
                                             "x" + std::to_string(kHeight) +
                                             "\nexec sh -c 'echo \"$DBUS_SESSION_BUS_ADDRESS\" > " +
                                             home + "/bus.address'\nexec waybar -c " + home +
                                             "/waybar.json -s " + home + "/waybar.css > " + home +
                                             "/waybar.log 2>&1\nexec " + test::helperBinary() +
                                             " > " + home + "/helper.log 2>&1\n");
    std::filesystem::create_directories(runtime());
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
    if (!asUser_.empty()) handOver(home_.path());

    std::vector<std::string> argv = {program("timeout"), "60"};
    argv.insert(argv.end(), asUser_.begin(), asUser_.end());
    argv.insert(argv.end(),
                {program("dbus-run-session"), "--", program("sway"), "-c", home + "/sway.conf"});
    session_.emplace(argv,
                     std::map<std::string, std::string>{
                         {"HOME", home},
                         {"XDG_RUNTIME_DIR", runtime().string()},
                         {"WLR_BACKENDS", "headless"},
                         {"WLR_LIBINPUT_NO_DEVICES", "1"},
                         {"WLR_RENDERER", "pixman"},
                         {"QT_QPA_PLATFORM", "wayland"},
                         {"VANTOREL_LOCAL_DB_PATH", (home_ / "kordo.sqlite").string()},
                         {"LANG", "en_US.UTF-8"},
                         {"TZ", "UTC"}},
                     home_ / "sway.log");
    ASSERT_TRUE(server_.waitForRequests(1, 20s)) << session_->log() << log("helper.log");
    busAddress_ = test::waitFor(
                      [&]() -> std::optional<std::string> {
                        std::string address = test::readFile(home_ / "bus.address");
                        address.erase(address.find_last_not_of('\n') + 1);
                        if (address.empty()) return std::nullopt;
                        return address;
                      },
                      5s)
                      .value_or("");
    ASSERT_FALSE(busAddress_.empty()) << session_->log();
    item_ = test::waitFor(
                [&]() -> std::optional<std::string> {
                  std::string item = listedItem();
                  if (item.empty()) return std::nullopt;
                  return item;
                },
                10s)
                .value_or("");
    ASSERT_FALSE(item_.empty()) << log("waybar.log") << log("helper.log");
  }

  std::filesystem::path runtime() const { return home_ / "runtime"; }
  std::string log(const std::string& name) const {
    return name + ":\n" + test::readFile(home_ / name);
  }
  static void handOver(const std::filesystem::path& top) {
    ASSERT_EQ(::chown(top.c_str(), kDesktopUser, kDesktopUser), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), kDesktopUser, kDesktopUser), 0);
    }
  }

  // Runs `argv` as the desktop's user, in the desktop's session.
  test::ProcessResult runInSession(std::vector<std::string> argv) const {
    argv.insert(argv.begin(), asUser_.begin(), asUser_.end());
    return test::runProcess(argv,
                            {{"DBUS_SESSION_BUS_ADDRESS", busAddress_},
                             {"XDG_RUNTIME_DIR", runtime().string()},
                             {"WAYLAND_DISPLAY", "wayland-1"}},
                            20s);
  }
  // The bus name of the first item that the panel's watcher lists; empty while there is none.
  std::string listedItem() const {
    const auto listed = runInSession(
        {program("dbus-send"), "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
         "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
         "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems"});
    std::smatch name;
    return std::regex_search(listed.out, name, std::regex(R"(":[0-9.]+)")) ? name.str().substr(1)
                                                                           : std::string();
  }
  test::ProcessResult callItem(const std::string& interfaceMember,
                               const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {program("dbus-send"), "--session",           "--print-reply",
                                     "--dest=" + item_,    "/StatusNotifierItem", interfaceMember};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runInSession(argv);
  }
  // sway's tree of windows, in lower case.
  std::string windowTree() const {
    std::string socket;
    for (const auto& entry : std::filesystem::directory_iterator(runtime())) {
      if (entry.path().filename().string().starts_with("sway-ipc.")) socket = entry.path();
    }
    std::string tree = runInSession({program("swaymsg"), "-s", socket, "-t", "get_tree"}).out;
    std::transform(tree.begin(), tree.end(), tree.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return tree;
  }
  bool helperHasAWindow() const { return windowTree().find("vantorel") != std::string::npos; }
  // Moves and clicks the pointer as `commands` say (see wayland_pointer.py).
  void point(const std::vector<std::string>& commands) const {
    std::vector<std::string> argv = {systemPython(), VANTOREL_WAYLAND_POINTER,
                                     (runtime() / "wayland-1").string(), std::to_string(kWidth),
                                     std::to_string(kHeight)};
    argv.insert(argv.end(), commands.begin(), commands.end());
    const auto pointed = runInSession(argv);
    ASSERT_EQ(pointed.exitCode, 0) << pointed.err;
  }

  test::TempDir home_;
  test::SqliteFixture db_{home_ / "kordo.sqlite"};
  test::IngestTestServer server_;
  std::vector<std::string> asUser_;
  std::optional<test::ChildProcess> session_;  // ends sway, and with it the panel and helper
  std::string busAddress_;
  std::string item_;
};

TEST_F(WaylandTray, APlainClickOpensThePanelsMenuAndNeverAWindow) {
  EXPECT_NE(callItem("org.freedesktop.DBus.Properties.Get",
                     {"string:org.kde.StatusNotifierItem", "string:ItemIsMenu"})
                .out.find("boolean true"),
            std::string::npos)
      << "the item tells the panel to open its menu on a plain click";

  // Click the icon; the panel's menu opens below the pointer; click "Sync Now" in it. A
  // loaded machine may draw the menu later than the second click: then that click closes
  // it, and the next attempt waits longer for the menu.
  const std::string x = std::to_string(kIconX);
  bool synced = false;
  for (const char* menuDelay : {"1.2", "3", "6"}) {
    point({"sleep", "0.3", "move", x, std::to_string(kIconY), "sleep", "0.2", "click", "sleep",
           menuDelay, "move", std::to_string(kIconX + 5), std::to_string(kSyncNowY), "sleep", "0.2",
           "click", "sleep", "0.2"});
    if ((synced = server_.waitForRequests(2, 5s))) break;
  }
  EXPECT_TRUE(synced) << "Sync Now in the panel's menu\n" << log("waybar.log") << log("helper.log");
  EXPECT_FALSE(helperHasAWindow()) << windowTree();

  // A panel that passes the plain click on all the same (as waybar does for items that are
  // not menus): no window either, where Qt used to open the menu as one filling the screen.
  callItem("org.kde.StatusNotifierItem.Activate",
           {"int32:" + x, "int32:" + std::to_string(kIconY)});
  std::this_thread::sleep_for(700ms);
  EXPECT_FALSE(helperHasAWindow()) << windowTree();
}

}  // namespace
}  // namespace vantorel
