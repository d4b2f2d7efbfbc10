// A fake of the tray app's user-interface layer that records what the delegate does.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tray/ui_layer.h"

namespace vantorel::test {

// One menu entry as the delegate built it; `titles` keeps every title it ever had.
struct FakeMenuItem : MenuItem {
  void setTitle(const std::string& title) override { titles.push_back(title); }
  void setEnabled(bool value) override { enabled = value; }
  const std::string& title() const { return titles.back(); }

  std::vector<std::string> titles;
  bool enabled = true;
  bool separator = false;
  char keyEquivalent = 0;
  std::function<void()> action;
};

struct FakeMenu : Menu {
  MenuItem& addItem(MenuItemSpec spec) override;
  void addSeparator() override;
  void setAboutToShow(std::function<void()> handler) override { aboutToShow = std::move(handler); }
  std::vector<std::unique_ptr<FakeMenuItem>> items;
  std::function<void()> aboutToShow;
};

struct FakeStatusItem : StatusItem {
  void setImage(const std::string& description) override { imageDescription = description; }
  void setAlertMark(bool shown) override {
    alertMarks.push_back(shown);
    imageChanges.push_back(shown ? "alert" : "no alert");
  }
  void setSyncing(bool running) override {
    syncing = running;
    imageChanges.push_back(running ? "syncing" : "not syncing");
  }
  void setToolTip(const std::string& text) override { toolTip = text; }
  Menu& menu() override { return ownMenu; }
  void attachMenu() override { menuAttached = true; }
  bool openMenu() override {
    ++menuOpenings;
    return appDrawsMenu;
  }
  bool iconShown() override { return shown; }
  bool alertMark() const { return !alertMarks.empty() && alertMarks.back(); }

  std::string imageDescription;
  std::vector<bool> alertMarks;  // every change, in order
  bool syncing = false;          // the syncing state last set
  // Every call of setAlertMark and setSyncing, in order: "alert", "no alert", "syncing",
  // "not syncing".
  std::vector<std::string> imageChanges;
  std::string toolTip;
  FakeMenu ownMenu;
  bool menuAttached = false;
  bool appDrawsMenu = true;  // false: the panel draws it, as under a StatusNotifier host
  int menuOpenings = 0;
  bool shown = true;  // false: the panel that showed the icon has gone
};

struct FakeTimer {
  std::chrono::seconds interval{0};
  std::function<void()> tick;
  // False once the handle that startRepeatingTimer returned is gone: it ticks no more.
  std::shared_ptr<bool> running = std::make_shared<bool>(true);
};

// Background work runs only when a test calls runBackground(), on the calling thread, and
// completions only when it calls drainMain(); so a test can stop a run in mid-flight.
class FakeUi : public UiLayer {
 public:
  void becomeAccessory() override { accessory = true; }
  StatusItem& createStatusItem() override;
  AlertResponse runModal(const AlertSpec& alert) override;
  bool modalOpen() const override { return modalDepth > 0; }
  void raiseModal() override { ++raisedModal; }
  // Opens nothing; fails at once when `browserOpens` is false, or later, when the test
  // calls reportOpenerFailures(), when `openerFailsLater` is true.
  void openUrl(const std::string& url, std::function<void()> failed) override {
    openedUrls.push_back(url);
    if (openerFailsLater) return laterOpenerFailures.push_back(std::move(failed));
    if (!browserOpens) failed();
  }
  void reportOpenerFailures() {
    for (auto& failed : std::exchange(laterOpenerFailures, {})) failed();
  }
  void notify(const NotificationSpec& notification) override {
    notifications.push_back(notification.title + "\n" + notification.body);
    notified.push_back(notification);
  }
  void watchNotificationRefusal(std::function<void(NotificationRefusal)> refused) override {
    ++refusalWatches;
    refusalWatcher = std::move(refused);
  }
  std::string relativePhrase(std::int64_t epochSeconds) override {
    return "<" + std::to_string(epochSeconds) + ">";
  }
  std::unique_ptr<Timer> startRepeatingTimer(std::chrono::seconds interval,
                                             std::function<void()> tick) override;
  void runInBackground(std::function<std::function<void()>()> work) override;
  void terminate() override { ++terminated; }

  // Runs the pending background work (thread-safe) and queues its completions.
  void runBackground();
  // Runs the queued completions on the calling thread.
  void drainMain();
  void runAll() {
    runBackground();
    drainMain();
  }
  std::size_t pendingBackground();
  // Ticks every running timer once, in the order they were started.
  void fireTimers();
  // The running timers with `interval`.
  std::size_t runningTimers(std::chrono::seconds interval) const;

  // The entry titled `title`; fails the test when there is none.
  FakeMenuItem& item(const std::string& title);
  // Chooses the entry (its action runs when it is enabled), as a click would.
  void choose(const std::string& title);
  // The entry whose key equivalent is `key`, triggered as the open menu would.
  void pressKey(char key);
  // What opening the menu does before it shows.
  void openMenu();
  const FakeMenu& menu() const { return statusItems.at(0)->ownMenu; }
  FakeStatusItem& statusItem() { return *statusItems.at(0); }

  bool accessory = false;
  std::vector<std::unique_ptr<FakeStatusItem>> statusItems;
  std::vector<AlertSpec> alerts;
  // Answers for the next alerts (default {0, ""}). A field text beyond the field's maximum
  // comes back empty, as the real field empties itself.
  std::deque<AlertResponse> responses;
  std::function<void(const AlertSpec&)> onAlert;  // runs while an alert is up
  int modalDepth = 0;                             // alerts open now (nested ones count)
  int raisedModal = 0;
  std::vector<std::string> openedUrls;
  std::vector<std::string> notifications;  // title and body, a line break between
  std::vector<NotificationSpec> notified;  // the same, whole, with actions
  // What the notification service calls when it refuses, as the delegate gave it.
  std::function<void(NotificationRefusal)> refusalWatcher;
  int refusalWatches = 0;
  bool browserOpens = true;
  bool openerFailsLater = false;
  std::vector<std::function<void()>> laterOpenerFailures;
  std::vector<FakeTimer> timers;
  int terminated = 0;

 private:
  std::mutex mutex_;
  std::deque<std::function<std::function<void()>()>> background_;  // guarded by mutex_
  std::deque<std::function<void()>> main_;                         // guarded by mutex_
};

}  // namespace vantorel::test
