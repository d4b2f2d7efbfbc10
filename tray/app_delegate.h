// AppDelegate: the tray app's state and logic - menu, status line, sync runs, token dialog.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/sync_error.h"
#include "config/settings.h"
#include "sync/perform_sync.h"
#include "tray/ui_layer.h"

namespace vantorel {

// One sync run, blocking on the calling thread (performSync, or a stand-in in tests).
using SyncFunction = std::function<SyncResult(const SyncSettings&)>;

// The texts and addresses that the tray app shows.
namespace menu_text {
inline constexpr const char* kProductName = "Vantorel Helper";
inline constexpr const char* kStarting = "Starting\u2026";
inline constexpr const char* kSyncing = "Syncing\u2026";
inline constexpr const char* kNotSynced = "Not synced yet";
inline constexpr const char* kLastSyncRecorded = "Last sync recorded";
// The fixed prefix of every sync token, shown in the token field's placeholder.
inline constexpr const char* kTokenPrefix = "vth_";
inline constexpr const char* kAlreadyRunning = "Vantorel Helper is already running";
// What a running app says of its icon when the panel that showed it has gone.
inline constexpr const char* kIconGone =
    "Its icon is not shown now: the panel that showed it has gone. The icon comes back when a "
    "panel starts again.";
// Added, on a line of its own, to the alert and the tool tip of a run that the service
// refused for its token.
inline constexpr const char* kTokenRefusedHint =
    "The service did not accept the sync token: use Configure Sync Token\u2026 to paste it "
    "again.";
// Added, on a line of its own, to the tool tip once the system has refused notifications to
// this build: sync failures then show only in the menu and the tool tip.
inline constexpr const char* kNotificationsNotAllowed =
    "The system refused notifications to this build of Vantorel Helper, so sync failures "
    "show only here.";
// Put beside the last sync's phrase when it could not be written to the configuration.
inline constexpr const char* kNotRecorded = " (not recorded)";
// The most that the token field takes, in the UTF-16 code units that the field counts: a
// guard against a pasted file, not the token rule. The rule counts the bytes of the trimmed
// UTF-8 token and judges whatever the field passes on. A code unit is never less than one
// byte in UTF-8, so text beyond this is beyond kMaxTokenInputBytes too: the field never
// refuses what the rule would take, such as the longest token pasted with a line break.
inline constexpr std::size_t kTokenFieldMaxLength = kMaxTokenInputBytes;
}  // namespace menu_text

// The tool tip's line for notifications that the service refused for `why`.
std::string notificationsOffNote(NotificationRefusal why);

// One plain sentence of what the user can do about a failure of `failure`, shown before or
// after the exact description; empty for FailureClass::kUnknown.
std::string failureHint(FailureClass failure);

// Lives on the main thread for the life of the process and outlives every run it starts
// (completions call it on the main queue). Every member is touched on the main thread only.
class AppDelegate {
 public:
  // `settings` is what each run is given; its `defaultApiUrl` is also the web origin of the
  // service's pages. `ui` must outlive the delegate.
  AppDelegate(UiLayer& ui, SyncSettings settings, SyncFunction sync = performSync);

  // The time between two automatic runs.
  static constexpr std::chrono::seconds kSyncInterval{900};
  // How often the relative phrase of the last sync is written again, so that the tool tip
  // (which the panel may show at any time) does not keep "0 sec. ago" until the next run:
  // every kFreshRefreshInterval for the first kFreshRefreshTicks ticks after a success, while
  // the phrase counts seconds and single minutes, then every kRefreshInterval. Idle, the app
  // so wakes once a minute, plus twelve times in the two minutes after each success.
  static constexpr std::chrono::seconds kRefreshInterval{60};
  static constexpr std::chrono::seconds kFreshRefreshInterval{10};
  static constexpr int kFreshRefreshTicks = 12;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // The tray launch: accessory app, status item with image and menu, "Starting…", the first
  // run at once, then a run every kSyncInterval and a refresh every kRefreshInterval.
  void launch();

  // Fills the menu of the status item (which must exist) and attaches it; sets the status
  // line and the "Sync Now" entry. While an alert or the token dialog is open, a choice is dropped
  // (not queued) and the open alert is brought to the front instead.
  void buildMenu();
  // Sets the status line's title, when there is a status line, and the item's tool tip:
  // the product name and, on a line of its own, the whole text.
  void updateStatus(const std::string& text);
  // After a successful run, computes the last-sync text again, so that its relative phrase
  // is true now; otherwise changes nothing. Called when the menu is about to open.
  void refreshStatus();
  // "Not synced yet", "Last sync recorded", or "Last sync " and a relative phrase, from the
  // configuration's lastSync.at. Never fails.
  std::string formattedLastSync() const;

  // Each opens its page in the browser; when that fails, an alert shows the address, to be
  // copied into a browser by hand.
  void openDashboard();
  void openConnect();
  void openSetup();
  void quitApp();

  // Starts a run in the background unless one is under way (then the request is dropped).
  // A manual run also shows a failure in an alert. Returns at once.
  void syncNow(bool manual);
  void syncNowAction();
  // The token dialog: stores a pasted token with the pairing details, then syncs.
  void configureToken();
  // Another launch of the app asked this one to show itself: brings an open alert to the
  // front, or opens the menu next to the icon, or (where the panel draws the menu, or no
  // panel shows the icon now) says in a short alert that the app is already running and what
  // it knows of its icon.
  void showRunningInstance();
  // What the app knows of its icon, in one or two sentences for another launch to print:
  // where it is, or that no panel shows it now.
  std::string iconWhereabouts() const;

  // The service's web page at `path` on the built-in origin.
  std::string pageUrl(const std::string& path) const;

  // The state, for tests and the backend's own checks: the status item and the menu's
  // status line and "Sync Now" entry (null before launch), the sync timer, whether a run is
  // under way, and the last run's failure (none after a success).
  StatusItem* statusItem() const { return statusItem_; }
  const MenuItem* statusLine() const { return statusLine_; }
  const MenuItem* syncItem() const { return syncItem_; }
  const Timer* timer() const { return timer_.get(); }
  bool syncing() const { return syncing_; }
  const std::optional<std::string>& lastError() const { return lastError_; }

 private:
  void syncSucceeded(const SyncResult& result, bool manual);
  void syncFailed(const std::string& description, FailureClass failure, bool manual);
  std::string lastSyncStatus() const;
  // The tool tip's line after the status, when the last success could not be recorded.
  std::string recordDetail() const;
  void notifyFailure(const std::string& status, FailureClass failure);
  void startFreshRefresh();
  void freshRefreshTick();
  void refreshTick();
  void openPage(const std::string& path);
  // Tells the user that the page at `url` did not open, and how to open it by hand.
  void pageNotOpened(const std::string& url);
  // The status line `text`, and the tool tip with `detail` on a line of its own after it.
  void showStatus(const std::string& text, const std::string& detail);
  // The tool tip: the product name, the status and its detail, and the notifications' note.
  void showToolTip();
  void notificationsRefused(NotificationRefusal why);
  // A menu action that does nothing but raise the open alert while one is open.
  std::function<void()> whenNoModal(void (AppDelegate::*action)());
  // Runs `alert` modally; afterwards shows a sync failure that came in meanwhile.
  AlertResponse showModal(const AlertSpec& alert);
  void showDeferredFailure();
  // Stores `token` with the pairing details; false (after telling the user) on failure.
  bool storeToken(const std::string& token);

  StatusItem* statusItem_ = nullptr;  // owned by ui_
  MenuItem* statusLine_ = nullptr;    // owned by the status item's menu
  MenuItem* syncItem_ = nullptr;
  std::unique_ptr<Timer> timer_;
  bool syncing_ = false;
  std::optional<std::string> lastError_;

  UiLayer& ui_;
  SyncSettings settings_;
  SyncFunction sync_;
  std::unique_ptr<Timer> refreshTimer_;
  // The quicker refresh after a success, and its ticks so far; dropped by refreshTimer_'s
  // tick once they are done (a timer is never destroyed from its own tick).
  std::unique_ptr<Timer> freshRefreshTimer_;
  int freshTicks_ = 0;
  // The last run when it succeeded: the status line then shows the last sync, whose
  // relative phrase ages.
  std::optional<SyncResult> lastSuccess_;
  // A manual run's failure that arrived while another alert was open; shown once it closes,
  // so that alerts never stack.
  struct Failure {
    std::string description;
    FailureClass failureClass = FailureClass::kUnknown;
  };
  std::optional<Failure> deferredFailure_;
  // The address of a page whose opener failed while another alert was open.
  std::optional<std::string> deferredPage_;
  // The status and its detail as the tool tip shows them, and the line that says the
  // desktop refused notifications (empty until it has): it stays for the life of the
  // process, since the refusal does too.
  std::string toolTipStatus_;
  std::string notificationsOff_;
};

}  // namespace vantorel
