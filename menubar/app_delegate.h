// AppDelegate: the tray app's state and logic - menu, status line, sync runs, token dialog.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "menubar/ui_layer.h"
#include "sync/perform_sync.h"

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
}  // namespace menu_text

// Lives on the main thread for the life of the process and outlives every run it starts
// (completions call it on the main queue). Every member is touched on the main thread only.
class AppDelegate {
 public:
  // `settings` is what each run is given; its `defaultApiUrl` is also the web origin of the
  // service's pages. `ui` must outlive the delegate.
  AppDelegate(UiLayer& ui, SyncSettings settings, SyncFunction sync = performSync);

  // The time between two automatic runs.
  static constexpr std::chrono::seconds kSyncInterval{900};
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // The tray launch: accessory app, status item with image and menu, "Starting…", the first
  // run at once, and a run every 900 seconds.
  void launch();

  // Builds the flat menu and gives it to `statusItem` (which must exist); sets `statusLine`
  // and `syncItem`.
  void buildMenu();
  // Sets the status line's title, when there is a status line.
  void updateStatus(const std::string& text);
  // "Not synced yet", "Last sync recorded", or "Last sync " and a relative phrase, from the
  // configuration's lastSync.at. Never fails.
  std::string formattedLastSync() const;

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

  // The service's web page at `path` on the built-in origin.
  std::string pageUrl(const std::string& path) const;

  // State, as the tray app's parts see it.
  StatusItem* statusItem = nullptr;
  MenuItem* statusLine = nullptr;
  MenuItem* syncItem = nullptr;
  std::unique_ptr<Timer> timer;
  bool syncing = false;
  std::optional<std::string> lastError;

 private:
  void syncSucceeded(const SyncResult& result);
  void syncFailed(const std::string& description, bool manual);
  // Stores `token` with the pairing details; false (after telling the user) on failure.
  bool storeToken(const std::string& token);

  UiLayer& ui_;
  SyncSettings settings_;
  SyncFunction sync_;
};

}  // namespace vantorel
