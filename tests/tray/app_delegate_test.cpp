// AppDelegate with the fake user-interface layer: launch, menu, sync runs and status line.
#include "tray/app_delegate.h"

#include <gtest/gtest.h>

#include <set>

#include "base/desktop_words.h"
#include "base/iso_time.h"
#include "base/sync_error.h"
#include "config/config.h"
#include "tests/support/fake_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/tray/delegate_fixture.h"

namespace vantorel {
namespace {

// Drives an AppDelegate against the fake user-interface layer and, in nearly every test, a stub in
// place of the real sync. A run starts at launch, from the menu, a timer tick or a notification's
// action; its work then waits in the fake's background queue until runAll(), where the fixture's
// stub reads failWith_, failClass_ and recordError_ to decide the outcome. A test therefore sets
// the outcome before runAll() and reads the status line, tool tip, alerts and notifications after
// it. Because a request made during a run is dropped, the launch run has to be drained before
// another can start.
TEST_F(Delegate, LaunchBuildsTheMenuShowsSyncingAndSchedulesTheTimer) {
  delegate_.launch();
  EXPECT_TRUE(ui_.accessory);
  ASSERT_EQ(ui_.statusItems.size(), 1u);
  EXPECT_EQ(ui_.statusItems[0]->imageDescription, "Vantorel Helper");
  // The whole menu in order. Positions matter: index 1 is the status line and index 3 is "Sync
  // Now", which is disabled here because the launch run is already under way. A key of 0 means no
  // key equivalent, and action tells whether the entry has a callback at all.
  const struct {
    const char* title;
    bool enabled;
    char key;
    bool action;
  } expected[] = {
      {"Vantorel Helper", false, 0, false},
      {"Syncing\u2026", false, 0, false},
      {"-", true, 0, false},
      {"Sync Now", false, 's', true},
      {"Open Dashboard", true, 'd', true},
      {"Connect AI", true, 0, true},
      {"-", true, 0, false},
      {"Configure Sync Token\u2026", true, 0, true},
      {"Open Setup Guide", true, 0, true},
      {"-", true, 0, false},
      {"Quit Vantorel Helper", true, 'q', true},
  };
  // A reference to the live menu, so the title read after the later timer tick is the current one
  // and not a copy from launch.
  const auto& items = ui_.menu().items;
  // Fatal on a mismatch, because the loop below indexes the table by the menu's size and a longer
  // menu would read past the table's end.
  ASSERT_EQ(items.size(), std::size(expected));
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i]->title(), expected[i].title) << i;
    EXPECT_EQ(items[i]->enabled, expected[i].enabled) << i;
    EXPECT_EQ(items[i]->keyEquivalent, expected[i].key) << i;
    EXPECT_EQ(static_cast<bool>(items[i]->action), expected[i].action) << i;
  }
  // Compares addresses, not titles: the delegate must hold the very entries that are in the menu,
  // since the fixture's line() and entry() read the menu through these two accessors.
  EXPECT_EQ(delegate_.statusLine(), items[1].get());
  EXPECT_EQ(delegate_.syncItem(), items[3].get());
  // Built with "Starting…", set again at launch, then the first run starts at once.
  EXPECT_EQ(items[1]->titles,
            (std::vector<std::string>{"Starting\u2026", "Starting\u2026", "Syncing\u2026"}));
  EXPECT_TRUE(delegate_.syncing());
  EXPECT_EQ(ui_.pendingBackground(), 1u);
  ASSERT_EQ(ui_.timers.size(), 2u);
  // The order of creation is part of what the tests rely on: timers[0] starts a sync every 15
  // minutes, timers[1] only refreshes text, and other tests tick timers[1] by that index.
  EXPECT_EQ(ui_.timers[0].interval, std::chrono::seconds(900));
  EXPECT_EQ(ui_.timers[1].interval, std::chrono::seconds(60));  // the status line's refresh
  ASSERT_NE(delegate_.timer(), nullptr);

  ui_.runAll();
  EXPECT_EQ(runs_, 1);
  // The launch run has ended, so this tick is accepted. The status changes to "Syncing…" at once,
  // before the queued work has run.
  ui_.fireTimers();
  EXPECT_EQ(items[1]->title(), "Syncing\u2026");
  ui_.runAll();
  EXPECT_EQ(runs_, 2);
  EXPECT_TRUE(ui_.alerts.empty());
}

TEST_F(Delegate, RequestsDuringARunAreDroppedNotQueued) {
  delegate_.launch();
  delegate_.syncNowAction();  // as its key equivalent would, while the entry is disabled
  ui_.pressKey('s');
  EXPECT_EQ(ui_.pendingBackground(), 1u);
  ui_.runAll();
  EXPECT_EQ(runs_, 1);

  // Set before runAll(), not necessarily before the choice: the stub looks at it when the queued
  // work executes.
  failWith_ = "offline";
  ui_.choose("Sync Now");
  ASSERT_EQ(ui_.pendingBackground(), 1u);
  // The dropped tick must not turn the manual run into an automatic one either, or the alert
  // expected below would be missing.
  ui_.fireTimers();  // a tick during a manual run
  EXPECT_EQ(ui_.pendingBackground(), 1u);
  ui_.runAll();
  EXPECT_EQ(runs_, 2);
  EXPECT_EQ(ui_.alerts.size(), 1u);  // the manual run's failure, once
  // Drains the queue once more: had a dropped request been kept for later, it would run here and
  // the count would reach 3.
  ui_.runAll();
  EXPECT_EQ(runs_, 2);
}

TEST_F(Delegate, SuccessShowsTheLastSyncAndTheDailyCount) {
  delegate_.launch();
  ui_.runAll();  // the stub records no lastSync, as when that write fails
  EXPECT_EQ(line(), "Not synced yet \u00b7 +0 days");
  EXPECT_FALSE(delegate_.syncing());
  EXPECT_TRUE(entry().enabled);

  // The stub writes no record, so the test does. The instant 2024-03-08T22:41:05Z is 1709937665
  // seconds after the epoch, and the fake layer shows it in that form, which keeps the expected
  // text independent of the current time.
  writeConfig({{"lastSync", {{"at", "2024-03-08T22:41:05Z"}}}}, configFile());
  delegate_.syncNow(false);
  ui_.runAll();
  EXPECT_EQ(line(), "Last sync <1709937665> \u00b7 +0 days");
}

TEST_F(Delegate, FailureShowsOnTheStatusLineAndAlertsOnlyForManualRuns) {
  // Set before launch, so that the very first run, an automatic one, already fails.
  failWith_ = "Server returned HTTP 500. boom";
  delegate_.launch();
  ui_.runAll();
  EXPECT_EQ(line(), "Sync failed: Server returned HTTP 500. boom");
  EXPECT_EQ(delegate_.lastError(), "Server returned HTTP 500. boom");
  EXPECT_TRUE(entry().enabled);
  EXPECT_TRUE(ui_.alerts.empty());
  ui_.fireTimers();
  ui_.runAll();
  EXPECT_TRUE(ui_.alerts.empty());

  failWith_ = "offline";
  // Runs inside runAll(), at the moment the alert opens. A modal alert can stay open for long
  // while ticks still arrive, so the delegate has to finish its own state first; otherwise the
  // menu would say "Syncing…" behind the alert.
  ui_.onAlert = [this](const AlertSpec&) {
    // Flags, entry and status line are up to date before the alert appears.
    EXPECT_FALSE(delegate_.syncing());
    EXPECT_TRUE(entry().enabled);
    EXPECT_EQ(line(), "Sync failed: offline");
  };
  ui_.choose("Sync Now");
  ui_.runAll();
  ASSERT_EQ(ui_.alerts.size(), 1u);
  EXPECT_EQ(ui_.alerts[0].message, "Vantorel Helper could not sync");
  EXPECT_EQ(ui_.alerts[0].informativeText, "offline");
  EXPECT_EQ(ui_.alerts[0].style, AlertStyle::kWarning);
  // An empty list is a valid request: the Qt dialog turns it into a single OK button.
  EXPECT_TRUE(ui_.alerts[0].buttons.empty());
  EXPECT_FALSE(ui_.alerts[0].field.has_value());
  EXPECT_EQ(delegate_.lastError(), "offline");

  // A success has to clear the stored error completely, to nullopt and not to an empty string. The
  // hook is removed as well, since its expectations describe the failed run.
  failWith_.reset();
  ui_.onAlert = {};
  ui_.choose("Sync Now");
  ui_.runAll();
  EXPECT_EQ(delegate_.lastError(), std::nullopt);
  EXPECT_TRUE(entry().enabled);
  EXPECT_EQ(ui_.alerts.size(), 1u);
}

TEST_F(Delegate, EachFailureClassAddsItsSentenceToTheAlertToolTipAndNotification) {
  // A word that the sentence for each class must hold; kUnknown adds nothing.
  const struct {
    FailureClass failure;
    const char* word;
  } cases[] = {
      {FailureClass::kNoNetwork, "offline"},
      {FailureClass::kServerDown, "could not be reached"},
      {FailureClass::kTokenRefused, "use Configure Sync Token\u2026 to paste it again"},
      {FailureClass::kRateLimited, "fewer syncs"},
      {FailureClass::kServerError, "problem of its own"},
      {FailureClass::kProxy, "proxy settings"},
      {FailureClass::kCertificate, "certificate"},
      {FailureClass::kNotTheService, "Something other than the service"},
      {FailureClass::kNoToken, "Connect page"},
      {FailureClass::kDatabase, "recorder app"},
      {FailureClass::kConfiguration, "config.json"},
      {FailureClass::kUnknown, nullptr},
  };
  // The launch run succeeds, so that the first case starts from a good state with "Sync Now"
  // enabled.
  delegate_.launch();
  ui_.runAll();
  // Collects the hints seen so far; insert() reports false for a repeated one, which catches two
  // classes that share a sentence.
  std::set<std::string> sentences;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failure));
    // The same text for every class: the class decides, never the words of the message.
    failWith_ = "Server returned HTTP 401. details";
    failClass_ = c.failure;
    // The expected texts below are built from this same function, so they check only where the
    // hint is placed. What it says is pinned by the word from the table.
    const std::string hint = failureHint(c.failure);
    if (c.word) {
      EXPECT_NE(hint.find(c.word), std::string::npos) << hint;
      EXPECT_TRUE(sentences.insert(hint).second) << "a sentence of its own";
    } else {
      EXPECT_EQ(hint, "");
    }
    // The line break belongs to the hint: for kUnknown both are absent, so no text ends in an
    // empty line. This local hides the fixture's line(), hence this->line() below.
    const std::string line = hint.empty() ? "" : "\n" + hint;

    // Emptied for each class, so that a size of 1 means one alert for this manual run and not a
    // total over the loop.
    ui_.alerts.clear();
    ui_.choose("Sync Now");
    ui_.runAll();
    EXPECT_EQ(this->line(), "Sync failed: " + *failWith_) << "the status line as it always was";
    EXPECT_EQ(delegate_.lastError(), *failWith_);
    ASSERT_EQ(ui_.alerts.size(), 1u);
    EXPECT_EQ(ui_.alerts[0].message, "Vantorel Helper could not sync");
    EXPECT_EQ(ui_.alerts[0].informativeText, *failWith_ + line);
    EXPECT_EQ(ui_.statusItem().toolTip, "Vantorel Helper\nSync failed: " + *failWith_ + line);

    // A background run that starts to fail: the plain sentence first, the details after.
    failWith_.reset();
    // A success in between makes the timer's failure the first one after a good run, whatever the
    // manual run above left behind. failWith_ may be set again only after runAll(), because the
    // stub reads it there.
    ui_.choose("Sync Now");
    ui_.runAll();
    failWith_ = "Server returned HTTP 401. details";
    ui_.fireTimers();
    ui_.runAll();
    // The list also holds the brief "Synced" notice of the manual success just before, so the
    // failure is the last entry and not the first.
    ASSERT_FALSE(ui_.notified.empty());
    EXPECT_EQ(ui_.notified.back().body,
              hint.empty() ? "Sync failed: " + *failWith_ : hint + "\nSync failed: " + *failWith_);
    EXPECT_FALSE(ui_.notified.back().transient);
  }
}

TEST_F(Delegate, AFailureNotificationOffersSyncNowAndTheTokenDialogAfterARefusal) {
  const struct {
    FailureClass failure;
    std::vector<std::string> labels;
  } cases[] = {
      {FailureClass::kServerDown, {"Sync Now"}},
      {FailureClass::kTokenRefused, {"Sync Now", "Configure Sync Token\u2026"}},
      {FailureClass::kNoToken, {"Sync Now", "Configure Sync Token\u2026"}},
  };
  for (const auto& c : cases) {
    // A layer and a delegate of its own for each case, so that notified and alerts start empty and
    // the indexes below are exact. The fixture lends only its settings.
    test::FakeUi ui;
    int runs = 0;
    AppDelegate delegate(ui, settings(), [&](const SyncSettings&) -> SyncResult {
      ++runs;
      throw SyncError("down", c.failure);
    });
    // The launch run is automatic, so its failure arrives as a notification and not as an alert.
    delegate.launch();
    ui.runAll();
    ASSERT_EQ(ui.notified.size(), 1u);
    std::vector<std::string> labels;
    for (const auto& action : ui.notified[0].actions) labels.push_back(action.label);
    EXPECT_EQ(labels, c.labels);

    // Chosen in the notification, the action does what the menu entry does.
    ui.notified[0].actions[0].invoke();
    EXPECT_TRUE(delegate.syncing());
    ui.runAll();
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(ui.alerts.size(), 1u) << "a manual run: its failure shows in an alert";
    // Only the two token cases have a second action. The answer is queued before the action is
    // invoked because the dialog takes it as soon as it opens: index 1 is Cancel, with no text.
    if (labels.size() == 2) {
      ui.responses.push_back({1, ""});  // Cancel
      ui.notified[0].actions[1].invoke();
      ASSERT_EQ(ui.alerts.size(), 2u);
      EXPECT_EQ(ui.alerts[1].message, "Connect Vantorel Helper");
    }
    // While an alert is open, the action only brings it to the front.
    ui.onAlert = [&](const AlertSpec&) { ui.notified[0].actions[0].invoke(); };
    ui.browserOpens = false;
    ui.choose("Open Dashboard");
    EXPECT_EQ(ui.raisedModal, 1);
    EXPECT_FALSE(delegate.syncing());
  }
}

TEST_F(Delegate, ToolTipAndAlertMarkFollowTheOutcome) {
  delegate_.launch();
  test::FakeStatusItem& item = ui_.statusItem();
  EXPECT_EQ(item.toolTip, "Vantorel Helper\nSyncing\u2026");
  // 186 characters, long enough to show that the delegate passes an error on uncut to both the
  // tool tip and the status line.
  const std::string longError = "Server returned HTTP 500. " + std::string(160, 'x');
  failWith_ = longError;
  ui_.runAll();
  EXPECT_TRUE(item.alertMark());
  EXPECT_EQ(item.toolTip, "Vantorel Helper\nSync failed: " + longError);  // the whole text
  EXPECT_EQ(line(), "Sync failed: " + longError);  // shortening is the backend's, for display

  failWith_.reset();
  ui_.fireTimers();
  EXPECT_TRUE(item.alertMark()) << "the mark stays while the next run is under way";
  ui_.runAll();
  EXPECT_FALSE(item.alertMark());
  EXPECT_EQ(item.toolTip, "Vantorel Helper\nNot synced yet \u00b7 +0 days");
  // Two entries for two outcomes: neither launch nor the start of the second run wrote the mark.
  EXPECT_EQ(item.alertMarks, (std::vector<bool>{true, false}));
}

// The desktop's refusal of notifications: one line, in the words of why, that stays in the
// tool tip under every later status, while the menu's status line is left as it is.
TEST_F(Delegate, ARefusalOfNotificationsStaysInTheToolTipUnderEveryStatus) {
  // The first note names the place in the desktop's settings through notificationSettingsPlace(),
  // so the expectation asks the same function instead of fixing one desktop's wording.
  const struct {
    NotificationRefusal why;
    std::string note;
  } cases[] = {
      {NotificationRefusal::kTurnedOff,
       std::string("Notifications are off for Vantorel Helper, so sync failures show only "
                   "here: allow them in ") +
           notificationSettingsPlace() + "."},
      {NotificationRefusal::kNotAllowed,
       "The system refused notifications to this build of Vantorel Helper, so sync failures "
       "show only here."},
  };
  for (const auto& c : cases) {
    test::FakeUi ui;
    // A separate delegate that still uses the fixture's stub, so failWith_ and failClass_ steer it
    // too.
    AppDelegate delegate(ui, settings(), [this](const SyncSettings& s) { return stub(s); });
    delegate.launch();
    ASSERT_EQ(ui.refusalWatches, 1);
    ASSERT_TRUE(ui.refusalWatcher);
    test::FakeStatusItem& item = ui.statusItem();
    const auto* status = static_cast<const test::FakeMenuItem*>(delegate.statusLine());
    // Counted before the refusal arrives: an equal count afterwards proves that no title was
    // written, even one with the same text.
    const std::size_t titles = status->titles.size();
    // Delivered while the launch run is still queued, which shows that the note joins a status
    // already on display.
    ui.refusalWatcher(c.why);
    EXPECT_EQ(item.toolTip, "Vantorel Helper\nSyncing\u2026\n" + c.note);
    EXPECT_EQ(status->titles.size(), titles) << "the status line is not written again";

    failWith_ = "Server returned HTTP 500.";
    failClass_ = FailureClass::kServerError;
    ui.runAll();
    // The order of the parts is fixed: name, status, the failure's hint, then the refusal's note
    // last.
    EXPECT_EQ(item.toolTip, "Vantorel Helper\nSync failed: Server returned HTTP 500.\n" +
                                failureHint(FailureClass::kServerError) + "\n" + c.note);
    // Enough to reset the stub for the next case as well, since failClass_ is read only when
    // failWith_ is set.
    failWith_.reset();
    ui.fireTimers();
    ui.runAll();
    EXPECT_EQ(item.toolTip, "Vantorel Helper\nNot synced yet \u00b7 +0 days\n" + c.note);
  }
}

TEST_F(Delegate, TheIconShowsARunUnderWayThenItsOutcome) {
  using Changes = std::vector<std::string>;
  delegate_.launch();
  test::FakeStatusItem& item = ui_.statusItem();
  EXPECT_TRUE(item.syncing) << "the launch run";
  failWith_ = "offline";
  ui_.runAll();
  // The outcome's mark is set before the syncing state ends: the icon changes once.
  EXPECT_EQ(item.imageChanges, (Changes{"syncing", "alert", "not syncing"}));

  failWith_.reset();
  ui_.choose("Sync Now");
  delegate_.syncNowAction();  // dropped while the run is under way: no change
  ui_.fireTimers();
  EXPECT_TRUE(item.syncing);
  EXPECT_TRUE(item.alertMark()) << "kept for when the run ends";
  ui_.runAll();
  EXPECT_EQ(item.imageChanges,
            (Changes{"syncing", "alert", "not syncing", "syncing", "no alert", "not syncing"}));

  // A manual run's alert comes after the icon stopped saying that it syncs.
  failWith_ = "offline";
  // Optional, so that an alert that never opened (empty) cannot pass for one that opened after the
  // syncing state had ended (false).
  std::optional<bool> syncingDuringAlert;
  ui_.onAlert = [&](const AlertSpec&) { syncingDuringAlert = item.syncing; };
  ui_.choose("Sync Now");
  ui_.runAll();
  EXPECT_EQ(syncingDuringAlert, false);
  EXPECT_FALSE(delegate_.syncing());
}

TEST_F(Delegate, OpeningTheMenuComputesTheLastSyncTextAgain) {
  delegate_.launch();
  ui_.openMenu();  // during the launch run: stays "Syncing…"
  EXPECT_EQ(line(), "Syncing\u2026");
  // Written while the run is still queued; the delegate reads the record when the run completes,
  // so the new time shows without a refresh.
  writeConfig({{"lastSync", {{"at", "2024-03-08T22:41:05Z"}}}}, configFile());
  ui_.runAll();
  EXPECT_EQ(line(), "Last sync <1709937665> \u00b7 +0 days");

  // The phrase is worked out again from what the configuration holds now (a one-shot run
  // from the systemd timer may have synced meanwhile).
  writeConfig({{"lastSync", {{"at", "2024-03-08T22:44:05Z"}}}}, configFile());
  ui_.openMenu();
  EXPECT_EQ(line(), "Last sync <1709937845> \u00b7 +0 days");
  EXPECT_EQ(ui_.statusItem().toolTip, "Vantorel Helper\n" + line());
  writeConfig({{"lastSync", {{"at", "2024-03-08T22:45:05Z"}}}}, configFile());
  // Ticks the refresh timer alone. fireTimers() would also tick the 15-minute timer and start a
  // run, which the count at the end rules out.
  ui_.timers[1].tick();  // the minute's refresh does the same
  EXPECT_EQ(line(), "Last sync <1709937905> \u00b7 +0 days");

  failWith_ = "offline";
  delegate_.syncNow(false);
  ui_.runAll();
  ui_.openMenu();
  ui_.timers[1].tick();
  EXPECT_EQ(line(), "Sync failed: offline") << "a failure's text does not age";
  EXPECT_EQ(runs_, 2) << "a refresh never starts a run";
}

TEST_F(Delegate, AManualSuccessSaysSoBrieflyAndAnAutomaticOneStaysQuiet) {
  delegate_.launch();
  ui_.runAll();
  // The second automatic kind: both the launch run and a timer's run have to stay quiet on
  // success.
  ui_.fireTimers();
  ui_.runAll();
  EXPECT_TRUE(ui_.notified.empty()) << "launch and timer runs";
  ui_.choose("Sync Now");
  ui_.runAll();
  ASSERT_EQ(ui_.notified.size(), 1u);
  EXPECT_EQ(ui_.notified[0].title, "Vantorel Helper");
  EXPECT_EQ(ui_.notified[0].body, "Synced \u00b7 +0 days");
  EXPECT_TRUE(ui_.notified[0].transient);
  EXPECT_TRUE(ui_.notified[0].actions.empty());
  EXPECT_TRUE(ui_.alerts.empty()) << "never an alert for a success";
}

TEST_F(Delegate, ThePhraseIsRefreshedEveryTenSecondsRightAfterASuccessThenEveryMinute) {
  using std::chrono::seconds;
  delegate_.launch();
  EXPECT_EQ(ui_.runningTimers(seconds(10)), 0u) << "nothing to refresh before a success";
  ui_.runAll();
  ASSERT_EQ(ui_.runningTimers(seconds(10)), 1u);
  EXPECT_EQ(ui_.runningTimers(seconds(60)), 1u);
  // Copies, because timers started later are appended to the list and could move its elements. The
  // ten-second timer is the last one, as the success has just started it.
  test::FakeTimer fresh = ui_.timers.back();
  test::FakeTimer minute = ui_.timers[1];
  writeConfig({{"lastSync", {{"at", "2024-03-08T22:45:05Z"}}}}, configFile());
  fresh.tick();
  EXPECT_EQ(line(), "Last sync <1709937905> \u00b7 +0 days");
  // Starts at 1 because the tick above was the first; together they make exactly
  // kFreshRefreshTicks.
  for (int i = 1; i < AppDelegate::kFreshRefreshTicks; ++i) fresh.tick();
  minute.tick();
  EXPECT_EQ(ui_.runningTimers(seconds(10)), 0u) << "past the first minutes: once a minute";
  EXPECT_EQ(ui_.runningTimers(seconds(60)), 1u);

  ui_.choose("Sync Now");
  ui_.runAll();
  EXPECT_EQ(ui_.runningTimers(seconds(10)), 1u) << "a new success starts it again";
  failWith_ = "offline";
  ui_.choose("Sync Now");
  ui_.runAll();
  EXPECT_EQ(ui_.runningTimers(seconds(10)), 0u) << "a failure's text does not age";
}

TEST_F(Delegate, ASuccessThatCouldNotBeRecordedStillShowsAsOne) {
  // The run succeeded at 1709937665 but could not be written down, so the file still holds the
  // older time, 1709251200. The status has to show the run's own time, or a fresh success would
  // look a week old.
  recordError_ = RecordError{1709937665, "Permission denied: ~/.config/vantorel"};
  writeConfig({{"lastSync", {{"at", "2024-03-01T00:00:00Z"}}}}, configFile());  // an older run
  delegate_.launch();
  ui_.runAll();
  const std::string status = "Last sync <1709937665> (not recorded) \u00b7 +0 days";
  EXPECT_EQ(line(), status);
  EXPECT_EQ(ui_.statusItem().toolTip,
            "Vantorel Helper\n" + status +
                "\nThe sync could not be recorded: Permission denied: ~/.config/vantorel");
  EXPECT_FALSE(ui_.statusItem().alertMark());
  ui_.openMenu();
  EXPECT_EQ(line(), status) << "a refresh keeps this run's own time";
  ui_.choose("Sync Now");
  ui_.runAll();
  EXPECT_EQ(ui_.notified.back().body,
            "Synced \u00b7 +0 days\nThe sync could not be recorded: Permission denied: "
            "~/.config/vantorel");

  // With no record error the delegate goes back to the file. The stub never writes there, so the
  // time of 1 March appears again: 1709251200.
  recordError_.reset();  // recorded again
  ui_.choose("Sync Now");
  ui_.runAll();
  EXPECT_EQ(line(), "Last sync <1709251200> \u00b7 +0 days");
  EXPECT_EQ(ui_.statusItem().toolTip, "Vantorel Helper\n" + line());
}

TEST(DelegateRealSync, ManualRunWithoutATokenShowsTheNoTokenMessage) {
  test::TempDir home;
  test::FakeUi ui;
  SyncSettings settings;
  // Nothing is written to this fresh directory, so no token is configured when the run reads its
  // settings.
  settings.configFile = configFileURL(home.path());
  settings.defaultApiUrl = kOrigin;
  AppDelegate delegate(ui, settings);  // the real performSync; it stops at the token check
  delegate.launch();
  ui.runAll();
  const std::string message = "No sync token configured. Use Configure Sync Token\u2026 first.";
  EXPECT_EQ(ui.menu().items[1]->title(), "Sync failed: " + message);
  EXPECT_TRUE(ui.alerts.empty());
  // The same failure again, this time asked for by the user: now it alerts, with the hint for a
  // missing token added.
  delegate.syncNowAction();
  ui.runAll();
  ASSERT_EQ(ui.alerts.size(), 1u);
  EXPECT_EQ(ui.alerts[0].informativeText, message + "\n" + failureHint(FailureClass::kNoToken));
}

TEST_F(Delegate, OtherErrorsShowTheirOwnDescription) {
  // Throws something other than a SyncError, so there is no failure class to go by and the
  // exception's own text has to reach lastError(). The fixture's delegate_ shares ui_ but is never
  // launched.
  AppDelegate delegate(ui_, settings(), [](const SyncSettings&) -> SyncResult {
    throw std::runtime_error("Permission denied: config.json");
  });
  delegate.launch();
  ui_.runAll();
  EXPECT_EQ(delegate.lastError(), "Permission denied: config.json");
}

TEST_F(Delegate, FormattedLastSyncCoversEveryShapeOfTheRecord) {
  // Two levels of fallback: without a string under lastSync.at nothing counts as synced, while a
  // string that is not in the accepted form still proves a sync, only without a time. Fractions of
  // a second and offsets other than Z fall in the second group.
  const struct {
    std::optional<std::string> file;
    std::string expected;
  } cases[] = {
      {std::nullopt, "Not synced yet"},
      {"[1, 2]", "Not synced yet"},
      {"not json", "Not synced yet"},
      {R"({"lastSync": "2024-03-08T22:41:05Z"})", "Not synced yet"},
      {R"({"lastSync": {"inserted": {}}})", "Not synced yet"},
      {R"({"lastSync": {"at": 1709937665}})", "Not synced yet"},
      {R"({"lastSync": {"at": "yesterday"}})", "Last sync recorded"},
      {R"({"lastSync": {"at": "2024-03-08T22:41:05.250Z"}})", "Last sync recorded"},
      {R"({"lastSync": {"at": "2024-03-08T22:41:05+01:00"}})", "Last sync recorded"},
      {R"({"lastSync": {"at": "2024-03-08T22:41:05Z"}})", "Last sync <1709937665>"},
  };
  for (const auto& c : cases) {
    // Removes the previous case's file, so that the case without one really has none; removing a
    // file that does not exist is not an error.
    std::filesystem::remove(configFile());
    if (c.file) test::writeFile(configFile(), *c.file);
    EXPECT_EQ(delegate_.formattedLastSync(), c.expected) << c.file.value_or("(no file)");
  }
}

TEST_F(Delegate, WebPagesOpenOnTheBuiltInOriginAndQuitDoesNotWait) {
  // A different server in the configuration: the pages must still open on the built-in origin.
  writeConfig({{"apiUrl", "https://other.example"}, {"token", "vth_x"}}, configFile());
  delegate_.launch();
  ui_.choose("Open Dashboard");
  ui_.choose("Connect AI");
  ui_.choose("Open Setup Guide");
  ui_.pressKey('d');
  EXPECT_EQ(ui_.openedUrls,
            (std::vector<std::string>{
                "https://vantorel.example/app", "https://vantorel.example/connect",
                "https://vantorel.example/onboarding", "https://vantorel.example/app"}));
  EXPECT_TRUE(ui_.alerts.empty()) << "an opened page says nothing";
  ASSERT_TRUE(delegate_.syncing());
  ui_.pressKey('q');  // during the launch run
  EXPECT_EQ(ui_.terminated, 1);
  // The run that was under way at the quit request still completes afterwards, into a delegate
  // that has already asked to terminate.
  ui_.runAll();
}

TEST_F(Delegate, APageThatCannotBeOpenedIsShownAsItsAddress) {
  delegate_.launch();
  ui_.browserOpens = false;
  for (const auto& [entry, url] : std::vector<std::pair<std::string, std::string>>{
           {"Open Dashboard", "https://vantorel.example/app"},
           {"Connect AI", "https://vantorel.example/connect"},
           {"Open Setup Guide", "https://vantorel.example/onboarding"}}) {
    ui_.alerts.clear();
    ui_.choose(entry);
    ASSERT_EQ(ui_.alerts.size(), 1u) << entry;
    EXPECT_EQ(ui_.alerts[0].message, "Could not open the page");
    // The address stands alone on the last line, where it can be read and selected;
    // copyableAddress carries it separately, which gives the Qt dialog its "Copy Address" button.
    EXPECT_TRUE(ui_.alerts[0].informativeText.ends_with("\n" + url)) << entry;
    EXPECT_EQ(ui_.alerts[0].copyableAddress, url) << entry;
  }
}

}  // namespace
}  // namespace vantorel
