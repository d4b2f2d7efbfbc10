// The built helper as a tray app under a StatusNotifier host: a private session bus, a
// virtual X display and a watcher/host written for the test. The test reads the item and
// its D-Bus menu as a panel does: texts after a success and a failure, the tool tip, the
// icon's images, the phrase refreshed when the menu is about to open, modal alerts that
// menu events cannot stack, a second launch that shows the running one, and one menu for
// either click (the panel's), with the app's own copy and its key equivalents for a panel
// that passes the plain click on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QTimer>

#include "base/iso_time.h"
#include "config/config.h"
#include "config/defaults.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/test_server.h"
#include "tests/support/tray_accessibility.h"
#include "tests/support/tray_desktop.h"
#include "tray/qt/wake_timer.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

const QString kStatusPrefix = QStringLiteral("Sync failed: ");
const test::ServerAnswer kAccepted(200, R"({"inserted":{"daily":14,"sleep":0,"workouts":0}})");

// The helper, its server and its panel, all torn down with the object.
class StatusNotifierTray : public test::TrayDesktop {
 protected:
  void SetUp() override {
    TrayDesktop::SetUp();
    if (desktopMissing()) return;
    host_.emplace(bus_->address(), "first", 0, entryForm_);
    ASSERT_TRUE(host_->serving());
    notifications_.emplace(bus_->address());
    ASSERT_TRUE(notifications_->serving());

    server_.setAnswer(launchAnswer_);
    writeConfig({{"token", "vth_sni"}, {"apiUrl", server_.baseUrl()}}, configFile());
    std::filesystem::create_directories(home_ / "runtime");
    std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);
    beforeHelper();
    if (HasFatalFailure() || IsSkipped()) return;
    helper_.emplace(std::vector<std::string>{test::helperBinary()}, environment(),
                    home_ / "helper.log");
    const auto item = test::waitFor(
        [&]() -> std::optional<QString> {
          const auto items = host_->items();
          if (items.empty()) return std::nullopt;
          return items.front();
        },
        20s);
    ASSERT_TRUE(item.has_value()) << helper_->log();
    item_ = *item;
  }

  // What a subclass starts before the helper, and adds to its environment.
  virtual void beforeHelper() {}
  std::map<std::string, std::string> moreEnvironment_;

  std::map<std::string, std::string> environment() const {
    auto all = moreEnvironment_;
    all.merge(baseEnvironment());
    return all;
  }
  std::map<std::string, std::string> baseEnvironment() const {
    return {{"HOME", home_.path().string()},
            {"DISPLAY", display_->name()},
            {"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
            {"XDG_RUNTIME_DIR", (home_ / "runtime").string()},
            {"VANTOREL_LOCAL_DB_PATH", db_.path().string()},
            {"LANG", "en_US.UTF-8"},
            {"TZ", "UTC"},
            // No browser to be found (and none started by a test that opens a page), and
            // no opener unless a test puts its own in "opener".
            {"PATH", (home_ / "opener").string() + ":" + (home_ / "no-programs").string()}};
  }
  std::filesystem::path configFile() const { return configFileURL(home_.path()); }

  QString toolTip() const {
    const auto tip = host_->toolTip(item_);
    return tip ? tip->title : QString();
  }
  // The tool tip once it starts with "Vantorel Helper\n" + `status`.
  bool toolTipShows(const QString& status) const {
    return test::waitFor([&] { return toolTip().startsWith("Vantorel Helper\n" + status); }, 20s);
  }
  // What a screen reader (and GNOME's extension) reads of the item, as a host asks for it.
  QString accessibleDescription(const char* property = "IconAccessibleDesc") const {
    return host_->itemProperty(item_, property).toString();
  }
  // The second launch finds the icon in the panel, and the panel draws the menu, so the
  // running app says where it is in a short alert.
  void expectASecondLaunchToFindTheIcon() {
    const auto second = test::runProcess({test::helperBinary()}, environment(), 20s);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("already running for this user. Its icon is in the system tray or "
                              "panel."),
              std::string::npos)
        << second.err;
    ASSERT_TRUE(test::waitFor([&] { return dialogs() == 1; }, 10s)) << helper_->log();
    closeDialog();
    EXPECT_TRUE(helper_->running());
  }
  QString statusLabel() const {
    const auto layout = host_->menuLayout(item_);
    return layout && layout->size() > 1 ? layout->at(1).label() : QString();
  }
  // Chooses the entry titled `label`, as a click in the panel's menu does.
  void choose(const QString& label) const {
    const auto entry = host_->menuEntry(item_, label);
    ASSERT_TRUE(entry.has_value()) << label.toStdString();
    ASSERT_TRUE(host_->menuEvent(item_, entry->id, "clicked")) << label.toStdString();
  }
  std::size_t dialogs() const { return display_->windowIdsOf(helper_->pid()).size(); }
  void typeSequences(bool cancelFirst);
  void closeDialog(const std::string& key = "Return") const {
    const auto ids = display_->windowIdsOf(helper_->pid());
    ASSERT_EQ(ids.size(), 1u);
    display_->pressKey(ids[0], key);
    ASSERT_TRUE(test::waitFor([&] { return dialogs() == 0; }, 10s)) << "the alert closes";
  }

  int argc_ = 1;
  char name_[20] = "tray_sni_e2e_test";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication application_{argc_, argv_};
  test::SqliteFixture db_{home_ / "kordo.sqlite"};
  test::IngestTestServer server_;
  test::ServerAnswer launchAnswer_ = kAccepted;  // what the launch run is answered
  // How the watcher lists the item: as Plasma, xfce4-panel and lxqt-panel do.
  test::WatcherEntryForm entryForm_ = test::WatcherEntryForm::kBusNameAndPath;
  std::optional<test::StatusNotifierHost> host_;
  std::optional<test::NotificationServer> notifications_;
  std::optional<test::ChildProcess> helper_;  // declared last: ends first
  QString item_;
};

TEST_F(StatusNotifierTray, MenuToolTipAndIconFollowSuccessAndFailure) {
  ASSERT_TRUE(server_.waitForRequests(1, 20s)) << helper_->log();
  ASSERT_TRUE(toolTipShows("Last sync ")) << toolTip().toStdString();
  // The accessible description says what the tool tip says, on one line.
  EXPECT_EQ(accessibleDescription().toStdString(),
            toolTip().replace('\n', QStringLiteral(", ")).toStdString());
  EXPECT_EQ(accessibleDescription("AttentionAccessibleDesc"), accessibleDescription());

  const auto layout = host_->menuLayout(item_);
  ASSERT_TRUE(layout.has_value());
  const std::vector<QString> expected = {"Vantorel Helper",
                                         "",
                                         "",
                                         "Sync Now",
                                         "Open Dashboard",
                                         "Connect AI",
                                         "",
                                         "Configure Sync Token\u2026",
                                         "Open Setup Guide",
                                         "",
                                         "Quit Vantorel Helper"};
  ASSERT_EQ(layout->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i != 1) {
      EXPECT_EQ(layout->at(i).label(), expected[i]) << i;
    }
    // The panel draws this menu and keeps its keys: a shown Ctrl+S would never act.
    EXPECT_FALSE(layout->at(i).properties.contains("shortcut")) << i;
  }
  for (std::size_t i : {2u, 6u, 9u}) EXPECT_TRUE(layout->at(i).separator()) << i;
  EXPECT_TRUE(layout->at(1).label().startsWith("Last sync "))
      << layout->at(1).label().toStdString();
  EXPECT_TRUE(layout->at(1).label().endsWith(QString::fromUtf8(" \u00b7 +14 days")));
  const auto plainIcon = host_->iconPixmap(item_);
  ASSERT_FALSE(plainIcon.empty());
  EXPECT_EQ(host_->itemProperty(item_, "Title").toString(), "Vantorel Helper");

  // A manual run against a server that answers with a long error text.
  const std::string body(200, 'e');
  server_.setAnswer(test::ServerAnswer(500, body, "text/plain"));
  choose("Sync Now");
  ASSERT_TRUE(test::waitFor([&] { return dialogs() == 1; }, 20s)) << "the failure alert";
  ASSERT_TRUE(toolTipShows(kStatusPrefix + "Server returned HTTP 500. "))
      << toolTip().toStdString();
  const QString full = toolTip().mid(QString("Vantorel Helper\n").size());
  EXPECT_GE(full.size(), 160 + 30) << "the tool tip keeps the whole text";
  const QString shown = statusLabel();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_LT(shown.size(), full.size());
  EXPECT_TRUE(full.startsWith(shown.chopped(1)));
  const auto alertIcon = host_->iconPixmap(item_);
  ASSERT_EQ(alertIcon.size(), plainIcon.size());
  EXPECT_NE(alertIcon, plainIcon) << "a failed run marks the icon";
  EXPECT_TRUE(accessibleDescription().startsWith("Vantorel Helper, " + kStatusPrefix +
                                                 "Server returned HTTP 500. "))
      << accessibleDescription().toStdString();

  // While the alert is open, choices from the panel's menu are dropped, not queued.
  const std::size_t requests = server_.requests().size();
  choose("Sync Now");
  choose("Sync Now");
  choose("Configure Sync Token\u2026");
  choose("Configure Sync Token\u2026");
  choose("Quit Vantorel Helper");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(dialogs(), 1u);
  EXPECT_TRUE(helper_->running());
  closeDialog();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(dialogs(), 0u) << "nothing was queued behind the alert";
  EXPECT_EQ(server_.requests().size(), requests);

  // The app takes menu choices in order, so once this run has ended anything queued behind
  // the alert would have shown by now: one request more, no dialog, still running.
  server_.setAnswer(kAccepted);
  choose("Sync Now");
  ASSERT_TRUE(server_.waitForRequests(requests + 1, 20s));
  ASSERT_TRUE(toolTipShows("Last sync ")) << toolTip().toStdString();
  EXPECT_EQ(server_.requests().size(), requests + 1);
  EXPECT_TRUE(helper_->running());
  EXPECT_EQ(host_->iconPixmap(item_), plainIcon) << "a successful run takes the mark away";
  EXPECT_EQ(dialogs(), 0u);

  choose("Quit Vantorel Helper");
  EXPECT_EQ(helper_->waitForExit(5s), 0) << helper_->log();
}

TEST_F(StatusNotifierTray, ThePhraseIsComputedAgainWhenTheMenuOpensAndTheToolTipAfterItCloses) {
  ASSERT_TRUE(server_.waitForRequests(1, 20s)) << helper_->log();
  ASSERT_TRUE(toolTipShows("Last sync ")) << toolTip().toStdString();
  EXPECT_TRUE(statusLabel().endsWith(QString::fromUtf8(" \u00b7 +14 days")));

  // As if that run had been three minutes ago.
  ConfigDictionary config = *readConfig(configFile());
  config["lastSync"]["at"] = isoFromEpoch(*parseIso(isoNow()) - 180);
  writeConfig(config, configFile());
  const QString before = toolTip();
  ASSERT_TRUE(host_->aboutToShow(item_, 0));
  const QString expected = QString::fromUtf8("Last sync 3 min. ago \u00b7 +14 days");
  EXPECT_TRUE(test::waitFor([&] { return statusLabel() == expected; }, 5s))
      << statusLabel().toStdString();
  // The panel would show a new tool tip over its open menu: it waits for the close.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(toolTip().toStdString(), before.toStdString());
  ASSERT_TRUE(host_->menuEvent(item_, 0, "closed"));
  EXPECT_TRUE(test::waitFor([&] { return toolTip() == "Vantorel Helper\n" + expected; }, 5s))
      << toolTip().toStdString();
}

TEST_F(StatusNotifierTray, ASecondLaunchShowsThatTheAppIsRunning) {
  ASSERT_TRUE(server_.waitForRequests(1, 20s)) << helper_->log();
  EXPECT_EQ(host_->listed(), QStringList{item_ + "/StatusNotifierItem"});
  expectASecondLaunchToFindTheIcon();
}

// GNOME's AppIndicator extension joins the bus name and the path with "@".
class UnderGnomesExtension : public StatusNotifierTray {
 protected:
  void SetUp() override {
    entryForm_ = test::WatcherEntryForm::kBusNameAtPath;
    StatusNotifierTray::SetUp();
  }
};

TEST_F(UnderGnomesExtension, ASecondLaunchFindsTheIconAndTheItemIsNotRegisteredTwice) {
  ASSERT_TRUE(server_.waitForRequests(1, 20s)) << helper_->log();
  EXPECT_EQ(host_->listed(), QStringList{item_ + "@/StatusNotifierItem"});
  expectASecondLaunchToFindTheIcon();
  EXPECT_EQ(host_->items().size(), 1u);
}

TEST_F(StatusNotifierTray, AWatcherThatTakesOverItsNameGetsTheItemAgain) {
  ASSERT_TRUE(server_.waitForRequests(1, 20s)) << helper_->log();
  // A panel's watcher that never takes the item: no launch may claim that the icon shows.
  test::StatusNotifierHost refusing(bus_->address(), "refusing", 1000);
  ASSERT_TRUE(refusing.serving());
  std::this_thread::sleep_for(1s);
  const auto second = test::runProcess({test::helperBinary()}, environment(), 20s);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.err.find("icon is in"), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("Its icon is not shown now"), std::string::npos) << second.err;
  ASSERT_TRUE(test::waitFor([&] { return dialogs() == 1; }, 10s)) << helper_->log();
  closeDialog();

  // The panel restarts: its new watcher takes the name and refuses while it starts up.
  test::StatusNotifierHost restarted(bus_->address(), "restarted", 2);
  ASSERT_TRUE(restarted.serving());
  ASSERT_TRUE(test::waitFor([&] { return !restarted.items().empty(); }, 10s))
      << "the item registers again\n"
      << helper_->log();
  EXPECT_EQ(restarted.items().front(), item_);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(restarted.items().size(), 1u) << "once it lists the item, no second registration";
  EXPECT_TRUE(restarted.menuLayout(item_).has_value()) << "the new panel reads its menu";
  const auto third = test::runProcess({test::helperBinary()}, environment(), 20s);
  EXPECT_NE(third.err.find("Its icon is in the system tray or panel."), std::string::npos)
      << third.err;
  ASSERT_TRUE(test::waitFor([&] { return dialogs() == 1; }, 10s)) << helper_->log();
  closeDialog();
}

TEST_F(StatusNotifierTray, APageThatCannotBeOpenedIsShownInAnAlert) {
  ASSERT_TRUE(server_.waitForRequests(1, 20s)) << helper_->log();
  choose("Open Dashboard");
  ASSERT_TRUE(test::waitFor([&] { return dialogs() == 1; }, 10s)) << "no browser: an alert";
  closeDialog();
  EXPECT_TRUE(helper_->running());
}

TEST_F(StatusNotifierTray, AnOpenerThatFailsGivesTheAlertOneThatOpensDoesNot) {
  ASSERT_TRUE(server_.waitForRequests(1, 20s)) << helper_->log();
  // An xdg-open that records its arguments, one to a line, and exits with the status in a
  // file; it runs with nothing else on PATH, so it uses only the shell's own commands.
  const auto opener = home_ / "opener" / "xdg-open";
  std::filesystem::create_directories(opener.parent_path());
  test::writeFile(opener,
                  "#!/bin/sh\n"
                  "printf '%s|' \"$#\" \"$@\" >> \"$HOME/opened\"\n"
                  "read -r status < \"$HOME/status\"\n"
                  "[ \"$status\" = wait ] && exec /bin/sleep 12\n"
                  "exit \"$status\"\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const struct {
    const char* status;
    const char* entry;
    const char* path;
    bool alert;
  } cases[] = {
      {"3", "Open Dashboard", "/app", true},  // "no method available": no browser set up
      {"0", "Connect AI", "/connect", false},
      {"1", "Open Setup Guide", "/onboarding", true},
      {"wait", "Connect AI", "/connect", false},  // as while it waits for the browser
  };
  for (const auto& c : cases) {
    test::writeFile(home_ / "status", std::string(c.status) + "\n");
    std::filesystem::remove(home_ / "opened");
    choose(c.entry);
    if (c.alert) {
      ASSERT_TRUE(test::waitFor([&] { return dialogs() == 1; }, 10s)) << c.entry << helper_->log();
      closeDialog();
    } else {
      ASSERT_TRUE(test::waitFor([&] { return std::filesystem::exists(home_ / "opened"); }, 10s));
      // The app goes on meanwhile: a sync chosen now runs at once.
      const std::size_t requests = server_.requests().size();
      choose("Sync Now");
      // Well before the opener ends (it sleeps 12 s): the wait is not what let it run.
      EXPECT_TRUE(server_.waitForRequests(requests + 1, 10s)) << c.entry;
      ASSERT_TRUE(toolTipShows("Last sync ")) << c.entry;
      EXPECT_EQ(dialogs(), 0u) << c.entry;
    }
    // One argument, the address itself: no shell between the app and the opener.
    EXPECT_EQ(test::readFile(home_ / "opened"),
              "1|" + programDefaults(home_.path()).defaultApiUrl + c.path + "|")
        << c.entry;
  }
  EXPECT_TRUE(helper_->running());
}

// The keyboard through the token dialog, as a user types it: what each sequence of keys
// after the typed token leaves stored. `cancelFirst` is the desktop's button order.
void StatusNotifierTray::typeSequences(bool cancelFirst) {
  startWindowManager();
  ASSERT_TRUE(server_.waitForRequests(1, 20s)) << helper_->log();
  std::this_thread::sleep_for(300ms);
  const struct {
    std::vector<std::string> keys;
    bool saved;  // with Save shown first; Cancel first turns the three answers on a button
  } cases[] = {
      {{"Tab", "Return"}, true},               // on the first button shown
      {{"Tab", "Tab", "Return"}, false},       // on the second
      {{"shift+Tab", "Return"}, false},        // the ring runs backwards to the last button
      {{"Tab", "shift+Tab", "Return"}, true},  // to the first button and back
      {{"shift+Tab", "Tab", "Return"}, true},  // to the last button and back
      {{"Tab", "Tab", "shift+Tab", "shift+Tab", "Return"}, true},  // to both and back
      {{"Tab", "Tab", "Tab", "Return"}, true},                     // once round
      {{"Escape"}, false},
      {{"Return"}, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const bool saved = cancelFirst && i < 3 ? !c.saved : c.saved;
    std::string keys;
    for (const auto& key : c.keys) keys += key + " ";
    const std::string typed = "vth_typed_" + std::to_string(i);
    const std::string before = readConfig(configFile())->at("token");
    const std::size_t requests = server_.requests().size();
    choose("Configure Sync Token\u2026");
    ASSERT_TRUE(test::waitFor([&] { return dialogs() == 1; }, 10s)) << keys;
    display_->typeInto(display_->windowIdsOf(helper_->pid()).at(0), typed, c.keys);
    ASSERT_TRUE(test::waitFor([&] { return dialogs() == 0; }, 10s)) << keys << helper_->log();
    if (saved) {
      EXPECT_TRUE(server_.waitForRequests(requests + 1, 20s)) << keys;
      EXPECT_EQ(server_.requests().back().authorization, "Bearer " + typed) << keys;
      ASSERT_TRUE(toolTipShows("Last sync ")) << keys;
    } else {
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(server_.requests().size(), requests) << keys << ": no sync";
    }
    EXPECT_EQ(readConfig(configFile())->at("token"), saved ? typed : before) << keys;
  }
}

TEST_F(StatusNotifierTray, ReturnInTheTokenDialogSavesFromTheFieldAndPressesAFocusedButton) {
  typeSequences(false);
}

// GNOME's order, Cancel before Save, as Qt takes it from GNOME's platform theme.
class GnomeButtonOrder : public StatusNotifierTray {
 protected:
  void beforeHelper() override { moreEnvironment_["QT_QPA_PLATFORMTHEME"] = "gnome"; }
};

TEST_F(GnomeButtonOrder, ReturnInTheTokenDialogSavesFromTheFieldAndPressesAFocusedButton) {
  typeSequences(true);
}

// The tray app as a screen reader finds it over AT-SPI.
class ReadByAScreenReader : public StatusNotifierTray {
 protected:
  void beforeHelper() override {
    accessibility_.emplace(bus_->address(), display_->name(), home_.path());
    if (!accessibility_->available()) GTEST_SKIP() << "needs " << accessibility_->missing;
    moreEnvironment_["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
  }
  // The open alert's objects once its window (of `role`, named `message`) shows.
  std::vector<test::AccessibleNode> alert(const std::string& role, const std::string& message) {
    return accessibility_->windowOf(helper_->pid(), role, message, 10s);
  }
  std::optional<test::AccessibilityBus> accessibility_;
};

// The node of `window` with `role` whose name starts with `name`; fails the test without.
const test::AccessibleNode& find(const std::vector<test::AccessibleNode>& window,
                                 const std::string& role, const std::string& name) {
  static const test::AccessibleNode none;
  for (const auto& node : window) {
    if (node.role == role && node.name.starts_with(name)) return node;
  }
  ADD_FAILURE() << "no " << role << " \"" << name << "\"";
  return none;
}

TEST_F(ReadByAScreenReader, AlertsAreModalAndReadAsTheyAreShown) {
  ASSERT_TRUE(server_.waitForRequests(1, 20s)) << helper_->log();
  const std::string origin = programDefaults(home_.path()).defaultApiUrl;
  const std::string joiner = "\u2060";

  choose("Configure Sync Token\u2026");
  const auto dialog = alert("dialog", "Connect Vantorel Helper");
  ASSERT_FALSE(dialog.empty()) << accessibility_->log() << helper_->log();
  EXPECT_TRUE(dialog[0].has("modal"));
  const std::string informative = "Paste the Helper sync token from " + origin +
                                  "/connect.\nIt only writes your own summaries to your own "
                                  "account.";
  EXPECT_EQ(dialog[0].description, informative);
  for (const auto& node : dialog) {
    EXPECT_EQ(node.name.find(joiner), std::string::npos) << node.role << ": " << node.name;
    EXPECT_EQ(node.description.find(joiner), std::string::npos) << node.role;
  }
  EXPECT_EQ(find(dialog, "label", "Paste the Helper").name, informative);
  const auto& field = find(dialog, "password text", "Sync token");
  EXPECT_TRUE(field.has("focused"));
  EXPECT_FALSE(find(dialog, "push button", "Save").has("enabled")) << "nothing typed yet";
  EXPECT_TRUE(find(dialog, "push button", "Cancel").has("enabled"));
  // GNOME's order is not the one here: Save is shown first.
  EXPECT_LT(find(dialog, "push button", "Save").extents.x(),
            find(dialog, "push button", "Cancel").extents.x());
  // Return on the disabled Save leaves the dialog open; Escape closes it.
  display_->pressKey(display_->windowIdsOf(helper_->pid()).at(0), "Return");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(dialogs(), 1u);
  closeDialog("Escape");

  choose("Open Dashboard");  // no opener on PATH
  const auto page = alert("alert", "Could not open the page");
  ASSERT_FALSE(page.empty()) << helper_->log();
  EXPECT_TRUE(page[0].has("modal"));
  EXPECT_EQ(find(page, "label", "No web browser").name,
            "No web browser could be started for it. Open this address in a browser:\n" + origin +
                "/app");
  EXPECT_TRUE(find(page, "push button", "Copy Address").has("focusable"));
  EXPECT_TRUE(find(page, "push button", "OK").has("focusable"));
  closeDialog();
}

TEST_F(StatusNotifierTray, OneMenuForEitherClickAndTheAppsOwnCopyKeepsItsKeyEquivalents) {
  ASSERT_TRUE(server_.waitForRequests(1, 20s)) << helper_->log();
  // The panel is told to open its menu, the exported one, on a plain click too; that menu
  // shows no key equivalent, since the panel never passes keys on.
  EXPECT_EQ(host_->itemProperty(item_, "ItemIsMenu"), QVariant(true));
  const auto layout = host_->menuLayout(item_);
  ASSERT_TRUE(layout.has_value());
  for (const auto& entry : *layout) {
    EXPECT_FALSE(entry.properties.contains("shortcut")) << entry.label().toStdString();
  }

  // A panel that passes the plain click on all the same gets the app's own copy, where
  // Ctrl+S works; once it closes, the exported menu is without key equivalents again.
  ASSERT_TRUE(host_->click(item_, "Activate", 600, 10));
  const auto menuShown = [&] { return !display_->windowIdsOf(helper_->pid()).empty(); };
  ASSERT_TRUE(test::waitFor(menuShown, 10s)) << helper_->log();
  display_->xdotool({"key", "ctrl+s"});
  EXPECT_TRUE(server_.waitForRequests(2, 20s)) << "Ctrl+S syncs\n" << helper_->log();
  ASSERT_TRUE(test::waitFor([&] { return !menuShown(); }, 10s));
  const auto entry = host_->menuEntry(item_, "Sync Now");
  ASSERT_TRUE(entry.has_value());
  EXPECT_FALSE(entry->properties.contains("shortcut"));
}

// A resume as logind reports it, on a private system bus: PrepareForSleep(true) before the
// sleep and (false) after it. The wall clock is the test's, moved on meanwhile.
using SimulatedResume = test::TrayDesktop;

TEST_F(SimulatedResume, ATickThatFellDueDuringTheSleepFiresOnceAtWake) {
  std::filesystem::create_directories(home_ / "system");
  const test::SessionBus system(programs_, home_ / "system");
  ASSERT_FALSE(system.address().empty()) << system.log();
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray::fromStdString(system.address()));
  int argc = 1;
  char name[] = "tray_sni_e2e_test";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  QDBusConnection logind =
      QDBusConnection::connectToBus(QString::fromStdString(system.address()), "logind");
  ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
  const auto prepareForSleep = [&](bool starting) {
    logind.send(QDBusMessage::createSignal("/org/freedesktop/login1",
                                           "org.freedesktop.login1.Manager", "PrepareForSleep")
                << starting);
  };
  const auto spin = [](std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
  };

  auto wall = std::chrono::system_clock::now();
  int ticks = 0;
  int clockReads = 0;  // the timer looks at the clock once for each signal it takes
  WakeAwareTimer timer(
      900s, [&] { ++ticks; },
      [&] {
        ++clockReads;
        return wall;
      });
  // A call on the timer's own connection returns only once the bus has taken the signal's
  // match rule, which that connection sent before it.
  const QDBusMessage id = QDBusConnection::systemBus().call(QDBusMessage::createMethodCall(
      "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
  ASSERT_EQ(id.type(), QDBusMessage::ReplyMessage) << id.errorMessage().toStdString();
  const auto signalTaken = [&](bool starting) {
    const int before = clockReads;
    prepareForSleep(starting);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (clockReads == before && std::chrono::steady_clock::now() < deadline) spin(20ms);
    return clockReads != before;
  };
  for (const auto& [slept, expected] :
       {std::pair{20min, 1}, std::pair{5min, 1}, std::pair{20min, 2}}) {
    ASSERT_TRUE(signalTaken(true)) << "PrepareForSleep(true) reaches the timer";
    wall += slept;
    ASSERT_TRUE(signalTaken(false)) << "PrepareForSleep(false) reaches the timer";
    EXPECT_EQ(ticks, expected) << slept.count() << " minutes asleep";
  }
  QDBusConnection::disconnectFromBus("logind");
}

// The launch run fails, as when the service is down at login.
class FailingAtLaunch : public StatusNotifierTray {
 protected:
  void SetUp() override {
    launchAnswer_ = test::ServerAnswer(503, "maintenance", "text/plain");
    StatusNotifierTray::SetUp();
  }
  // A link planted at the notification icon's name, to a file that must keep its bytes.
  void beforeHelper() override {
    std::filesystem::create_directories(home_ / "runtime/vantorel");
    test::writeFile(home_ / "planted-target", "keep");
    std::filesystem::create_symlink(home_ / "planted-target", plantedIcon());
  }
  std::filesystem::path plantedIcon() const {
    return home_ / "runtime/vantorel/vantorel-helper-notification.png";
  }
};

TEST_F(FailingAtLaunch, TheDesktopIsNotifiedOnceWithItsActionsAndBrieflyForAManualSuccess) {
  ASSERT_TRUE(toolTipShows(kStatusPrefix)) << toolTip().toStdString();
  ASSERT_TRUE(test::waitFor([&] { return !notifications_->shown().empty(); }, 10s))
      << helper_->log();
  const auto first = notifications_->shown().at(0);
  EXPECT_EQ(first.appName, "Vantorel Helper");
  EXPECT_EQ(first.summary, "Vantorel Helper");
  // The plain sentence first, the exact text after it.
  EXPECT_TRUE(first.body.startsWith("The service has a problem of its own"))
      << first.body.toStdString();
  EXPECT_TRUE(first.body.endsWith("\nSync failed: Server returned HTTP 503. maintenance"))
      << first.body.toStdString();
  EXPECT_EQ(first.actions, (QStringList{"0", "Sync Now"}));
  // The theme of the build tree's run has no icon of the app: it goes by file, owner-only,
  // in the app's own runtime folder, written in place of the link and not through it.
  const std::filesystem::path icon = first.appIcon.toStdString();
  ASSERT_EQ(icon, plantedIcon());
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(icon)));
  EXPECT_GT(std::filesystem::file_size(icon), 0u);
  EXPECT_EQ(std::filesystem::status(icon).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(test::readFile(home_ / "planted-target"), "keep");
  EXPECT_EQ(first.hints.value("image-path").toString(), first.appIcon);
  // The launcher that the desktop groups the notification under, named after the bus name.
  EXPECT_EQ(first.hints.value("desktop-entry").toString(), "com.vantorel.helper");
  EXPECT_EQ(dialogs(), 0u) << "a background run opens no alert";

  // "Sync Now" chosen in the notification: a manual run, which fails again and says so in
  // its alert, not in another notification.
  ASSERT_TRUE(notifications_->invokeAction(first.id, "0"));
  ASSERT_TRUE(test::waitFor([&] { return dialogs() == 1; }, 20s)) << helper_->log();
  EXPECT_EQ(server_.requests().size(), 2u);
  closeDialog();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(notifications_->shown().size(), 1u);

  // A manual run that works says so briefly, in place of the failure's notification.
  server_.setAnswer(kAccepted);
  choose("Sync Now");
  ASSERT_TRUE(test::waitFor([&] { return notifications_->shown().size() == 2; }, 20s));
  const auto success = notifications_->shown().at(1);
  EXPECT_EQ(success.body, QString::fromUtf8("Synced \u00b7 +14 days"));
  EXPECT_EQ(success.replacesId, first.id);
  EXPECT_TRUE(success.actions.isEmpty());
  EXPECT_TRUE(success.hints.value("transient").toBool());
  EXPECT_EQ(success.expireTimeout, 5000);
  EXPECT_EQ(dialogs(), 0u) << "a success opens no alert";
}

// No runtime folder of the user's own: the icon goes by name, and no file is written for it
// (where Qt would make a /tmp/runtime-<user> of its own, say).
class FailingAtLaunchWithoutARuntimeFolder : public FailingAtLaunch {
 protected:
  void beforeHelper() override { moreEnvironment_["XDG_RUNTIME_DIR"] = ""; }
};

TEST_F(FailingAtLaunchWithoutARuntimeFolder, TheIconGoesByName) {
  ASSERT_TRUE(test::waitFor([&] { return !notifications_->shown().empty(); }, 20s))
      << helper_->log();
  const auto first = notifications_->shown().at(0);
  EXPECT_EQ(first.appIcon.toStdString(), "vantorel-helper");
  EXPECT_FALSE(first.hints.contains("image-path"));
  EXPECT_FALSE(std::filesystem::exists(home_ / "runtime/vantorel"));
}

}  // namespace
}  // namespace vantorel
