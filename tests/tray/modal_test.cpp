// Alerts are modal on every tray: while one is open, menu choices are dropped, timer runs go
// on without alerts, a failure that comes in waits; and a second launch shows the app.
#include <gtest/gtest.h>

#include "tests/tray/delegate_fixture.h"

namespace vantorel {
namespace {

// Opens the token dialog, runs `meanwhile` while it is open and cancels it; the number of
// alerts open as each alert opened.
std::vector<int> cancelTokenDialogAfter(test::FakeUi& ui, const std::function<void()>& meanwhile) {
  std::vector<int> depths;
  ui.onAlert = [&](const AlertSpec& alert) {
    depths.push_back(ui.modalDepth);
    if (alert.message == "Connect Vantorel Helper") meanwhile();
  };
  ui.responses.push_back({1, ""});  // Cancel
  ui.choose("Configure Sync Token\u2026");
  ui.onAlert = {};
  return depths;
}

TEST_F(Delegate, ChoicesWhileAnAlertIsOpenAreDroppedAndBringItForward) {
  writeConfig({{"token", "vth_x"}}, configFile());
  delegate_.launch();
  ui_.runAll();
  failWith_ = "offline";
  const struct {
    const char* title;
    char key;
  } entries[] = {{"Sync Now", 's'},       {"Open Dashboard", 'd'},
                 {"Connect AI", 0},       {"Configure Sync Token\u2026", 0},
                 {"Open Setup Guide", 0}, {"Quit Vantorel Helper", 'q'}};
  int raised = 0;
  ui_.onAlert = [&](const AlertSpec&) {
    if (ui_.modalDepth > 1) return;  // stacked: the count below fails
    for (const auto& entry : entries) {
      ui_.choose(entry.title);  // as a panel that draws the menu delivers it
      if (entry.key) ui_.pressKey(entry.key);
      raised += entry.key ? 2 : 1;
    }
    EXPECT_EQ(ui_.pendingBackground(), 0u) << "no run started";
  };
  ui_.choose("Sync Now");
  ui_.runAll();

  ASSERT_EQ(ui_.alerts.size(), 1u) << "nothing opened a second alert, nothing waits behind it";
  EXPECT_EQ(ui_.raisedModal, raised);
  EXPECT_TRUE(ui_.openedUrls.empty());
  EXPECT_EQ(ui_.terminated, 0);
  EXPECT_EQ(runs_, 2);
  EXPECT_EQ(readConfig(configFile())->at("token"), "vth_x");

  ui_.onAlert = {};
  failWith_.reset();
  ui_.choose("Open Dashboard");  // closed: choices act again
  EXPECT_EQ(ui_.openedUrls.size(), 1u);
}

TEST_F(Delegate, ATimerTickDuringAnAlertRunsWithoutAlerting) {
  delegate_.launch();
  ui_.runAll();
  failWith_ = "offline";
  ui_.onAlert = [this](const AlertSpec& alert) {
    if (alert.message != "Connect Vantorel Helper") return;
    ui_.fireTimers();
    EXPECT_EQ(ui_.pendingBackground(), 1u) << "the tick's run starts";
    ui_.runAll();  // and fails while the dialog is still open
  };
  ui_.responses.push_back({1, ""});  // Cancel
  ui_.choose("Configure Sync Token\u2026");
  EXPECT_EQ(runs_, 2);
  ASSERT_EQ(ui_.alerts.size(), 1u) << "an automatic run's failure never alerts";
  EXPECT_EQ(line(), "Sync failed: offline");
}

TEST_F(Delegate, AManualFailureDuringTheTokenDialogIsShownOnceItCloses) {
  delegate_.launch();
  ui_.runAll();
  failWith_ = "offline";
  ui_.choose("Sync Now");  // under way when the dialog opens
  const std::vector<int> depths = cancelTokenDialogAfter(ui_, [this] { ui_.runAll(); });

  ASSERT_EQ(ui_.alerts.size(), 2u);
  EXPECT_EQ(ui_.alerts[0].message, "Connect Vantorel Helper");
  EXPECT_EQ(ui_.alerts[1].message, "Vantorel Helper could not sync");
  EXPECT_EQ(ui_.alerts[1].informativeText, "offline");
  EXPECT_EQ(depths, (std::vector<int>{1, 1})) << "one after the other, never stacked";
  EXPECT_EQ(line(), "Sync failed: offline");  // the status line did not wait
}

TEST_F(Delegate, AnOpenerThatFailsLaterIsReportedAndWaitsForAnOpenAlert) {
  delegate_.launch();
  ui_.runAll();
  ui_.openerFailsLater = true;
  ui_.choose("Open Dashboard");
  EXPECT_TRUE(ui_.alerts.empty()) << "nothing until the opener reports";
  ui_.reportOpenerFailures();
  ASSERT_EQ(ui_.alerts.size(), 1u);
  EXPECT_EQ(ui_.alerts[0].message, "Could not open the page");

  // This time the token dialog opened before the opener reported.
  ui_.choose("Connect AI");
  const std::vector<int> depths =
      cancelTokenDialogAfter(ui_, [this] { ui_.reportOpenerFailures(); });
  ASSERT_EQ(ui_.alerts.size(), 3u);
  EXPECT_EQ(ui_.alerts[2].message, "Could not open the page");
  EXPECT_EQ(ui_.alerts[2].copyableAddress, "https://vantorel.example/connect");
  EXPECT_EQ(depths, (std::vector<int>{1, 1})) << "one after the other, never stacked";
}

TEST_F(Delegate, ASecondLaunchOpensTheMenuOrSaysTheAppIsRunning) {
  delegate_.launch();
  ui_.runAll();
  delegate_.showRunningInstance();  // the app draws its menu: it opens beside the icon
  EXPECT_EQ(ui_.statusItem().menuOpenings, 1);
  EXPECT_TRUE(ui_.alerts.empty());

  ui_.statusItem().appDrawsMenu = false;  // a panel draws it and cannot be told to open it
  ui_.onAlert = [this](const AlertSpec&) {
    if (ui_.modalDepth > 1) return;   // stacked: the count below fails
    delegate_.showRunningInstance();  // launched once more meanwhile
    EXPECT_EQ(ui_.raisedModal, 1);
  };
  delegate_.showRunningInstance();
  ASSERT_EQ(ui_.alerts.size(), 1u);
  EXPECT_EQ(ui_.alerts[0].message, "Vantorel Helper is already running");
  EXPECT_EQ(ui_.alerts[0].style, AlertStyle::kInformational);
  EXPECT_EQ(ui_.statusItem().menuOpenings, 2);
  EXPECT_EQ(delegate_.iconWhereabouts(), "Its icon is in the system tray or panel.");

  // The panel that showed the icon has gone: nothing claims that the icon is anywhere.
  ui_.onAlert = {};
  ui_.statusItem().appDrawsMenu = true;
  ui_.statusItem().shown = false;
  delegate_.showRunningInstance();
  ASSERT_EQ(ui_.alerts.size(), 2u);
  EXPECT_EQ(ui_.alerts[1].informativeText.find("icon is in"), std::string::npos);
  EXPECT_NE(ui_.alerts[1].informativeText.find("not shown now"), std::string::npos);
  EXPECT_EQ(delegate_.iconWhereabouts(), ui_.alerts[1].informativeText);
}

}  // namespace
}  // namespace vantorel
