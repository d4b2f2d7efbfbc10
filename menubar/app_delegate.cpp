// AppDelegate: launch, menu, status line, web pages, sync runs, the token dialog, quitting.
#include "menubar/app_delegate.h"

#include <utility>

#include "base/sync_error.h"
#include "config/pairing.h"
#include "menubar/desktop_words.h"
#include "sync/ingest_answer.h"

namespace vantorel {
namespace {

// What the user can do about a failure, beyond its description; empty when nothing is known.
std::string failureHint(const std::string& description) {
  return refusesToken(description) ? std::string("\n") + menu_text::kTokenRefusedHint : "";
}

AlertSpec failureAlert(const std::string& description) {
  return {"Vantorel Helper could not sync",
          description + failureHint(description),
          AlertStyle::kWarning,
          {},
          {}};
}

constexpr const char* kSaveFailed = "Could not save the token";

}  // namespace

AppDelegate::AppDelegate(UiLayer& ui, SyncSettings settings, SyncFunction sync)
    : ui_(ui), settings_(std::move(settings)), sync_(std::move(sync)) {}

void AppDelegate::launch() {
  ui_.becomeAccessory();
  statusItem_ = &ui_.createStatusItem();
  statusItem_->setImage(menu_text::kProductName);
  buildMenu();
  updateStatus(menu_text::kStarting);
  syncNow(false);
  // The delegate owns the timers, so a tick can never outlive it. A tick that comes while
  // an alert is open still starts its run: an automatic run never opens a dialog.
  timer_ = ui_.startRepeatingTimer(kSyncInterval, [this] { syncNow(false); });
  refreshTimer_ = ui_.startRepeatingTimer(kRefreshInterval, [this] { refreshStatus(); });
}

std::function<void()> AppDelegate::whenNoModal(void (AppDelegate::*action)()) {
  // A panel that draws the menu itself keeps it usable while an alert is open; the alert is
  // modal all the same, so the choice is dropped and the alert shown again.
  return [this, action] {
    if (ui_.modalOpen()) return ui_.raiseModal();
    (this->*action)();
  };
}

void AppDelegate::buildMenu() {
  Menu* menu = &statusItem_->menu();
  menu->addItem({menu_text::kProductName, {}, 0, false});
  statusLine_ = &menu->addItem({menu_text::kStarting, {}, 0, false});
  menu->addSeparator();
  syncItem_ = &menu->addItem({"Sync Now", whenNoModal(&AppDelegate::syncNowAction), 's'});
  menu->addItem({"Open Dashboard", whenNoModal(&AppDelegate::openDashboard), 'd'});
  menu->addItem({"Connect AI", whenNoModal(&AppDelegate::openConnect)});
  menu->addSeparator();
  menu->addItem({"Configure Sync Token\u2026", whenNoModal(&AppDelegate::configureToken)});
  menu->addItem({"Open Setup Guide", whenNoModal(&AppDelegate::openSetup)});
  menu->addSeparator();
  menu->addItem({"Quit Vantorel Helper", whenNoModal(&AppDelegate::quitApp), 'q'});
  menu->setAboutToShow([this] { refreshStatus(); });
  statusItem_->attachMenu();
}

void AppDelegate::updateStatus(const std::string& text) { showStatus(text, ""); }

void AppDelegate::showStatus(const std::string& text, const std::string& detail) {
  if (!statusLine_) return;
  statusLine_->setTitle(text);
  // The menu entry may be shortened for display; the tool tip has room for the whole text.
  if (statusItem_) {
    statusItem_->setToolTip(std::string(menu_text::kProductName) + "\n" + text + detail);
  }
}

void AppDelegate::refreshStatus() {
  if (!syncing_ && lastDaily_) updateStatus(lastSyncStatus(*lastDaily_));
}

std::string AppDelegate::lastSyncStatus(std::int64_t daily) const {
  return formattedLastSync() + " \u00b7 +" + std::to_string(daily) + " days";
}

std::string AppDelegate::formattedLastSync() const {
  const auto lastSync =
      StoredSettings::read(settings_.configFile, settings_.defaultApiUrl).lastSync;
  if (!lastSync) return menu_text::kNotSynced;
  if (!lastSync->at) return menu_text::kLastSyncRecorded;
  return "Last sync " + ui_.relativePhrase(*lastSync->at);
}

std::string AppDelegate::pageUrl(const std::string& path) const {
  // Always the built-in origin: a configured apiUrl only moves the upload.
  return settings_.defaultApiUrl + path;
}

void AppDelegate::openDashboard() { openPage("/app"); }
void AppDelegate::openConnect() { openPage("/connect"); }
void AppDelegate::openSetup() { openPage("/onboarding"); }

void AppDelegate::openPage(const std::string& path) {
  const std::string url = pageUrl(path);
  ui_.openUrl(url, [this, url] { pageNotOpened(url); });
}

void AppDelegate::pageNotOpened(const std::string& url) {
  // The opener may report after another alert has opened: this one waits for it to close.
  if (ui_.modalOpen()) {
    deferredPage_ = url;
    return;
  }
  // Without this the menu entry would do nothing visible (no browser, or none that starts).
  AlertSpec alert{"Could not open the page",
                  "No web browser could be started for it. Open this address in a browser:\n" + url,
                  AlertStyle::kWarning,
                  {},
                  {}};
  alert.copyableAddress = url;
  showModal(alert);
}

void AppDelegate::quitApp() { ui_.terminate(); }

void AppDelegate::showRunningInstance() {
  if (ui_.modalOpen()) return ui_.raiseModal();
  const bool shown = !statusItem_ || statusItem_->iconShown();
  if (shown && statusItem_ && statusItem_->openMenu()) return;
  showModal({menu_text::kAlreadyRunning,
             shown ? std::string("Its icon is in ") + iconPlace() + ": click it for the menu."
                   : menu_text::kIconGone,
             AlertStyle::kInformational,
             {},
             {}});
}

std::string AppDelegate::iconWhereabouts() const {
  if (statusItem_ && !statusItem_->iconShown()) return menu_text::kIconGone;
  return std::string("Its icon is in ") + iconPlace() + ".";
}

// The sync runs: the overlap guard, the background run and its two completions.

void AppDelegate::syncNowAction() { syncNow(true); }

void AppDelegate::syncNow(bool manual) {
  if (syncing_) return;  // dropped, not queued: the run under way reports soon enough
  syncing_ = true;
  if (syncItem_) syncItem_->setEnabled(false);
  if (statusItem_) statusItem_->setSyncing(true);
  updateStatus(menu_text::kSyncing);
  ui_.runInBackground([settings = settings_, sync = sync_, manual,
                       this]() -> std::function<void()> {
    // Only values are used here; `this` is captured for the main-thread completion alone.
    try {
      const SyncResult result = sync(settings);
      return [this, result] { syncSucceeded(result); };
    } catch (const std::exception& error) {
      return
          [this, description = describeError(error), manual] { syncFailed(description, manual); };
    } catch (...) {
      return [this, manual] { syncFailed("An unexpected error stopped the sync.", manual); };
    }
  });
}

void AppDelegate::syncSucceeded(const SyncResult& result) {
  syncing_ = false;
  if (syncItem_) syncItem_->setEnabled(true);
  lastError_.reset();
  lastDaily_ = result.daily;
  if (statusItem_) {
    // The mark first, so that the icon changes once, from syncing to plain.
    statusItem_->setAlertMark(false);
    statusItem_->setSyncing(false);
  }
  updateStatus(lastSyncStatus(result.daily));
}

void AppDelegate::syncFailed(const std::string& description, bool manual) {
  syncing_ = false;
  if (syncItem_) syncItem_->setEnabled(true);
  // Failing since the last success (or launch) already, or only from this run on.
  const bool firstFailure = !lastError_;
  lastError_ = description;
  lastDaily_.reset();
  if (statusItem_) {
    statusItem_->setAlertMark(true);
    statusItem_->setSyncing(false);
  }
  const std::string status = "Sync failed: " + description;
  showStatus(status, failureHint(description));
  if (!manual) {
    // Syncing has just started to fail, with nobody looking at the icon: the desktop says so
    // once, until a run succeeds again. A manual run shows its alert instead.
    if (firstFailure) ui_.notify(menu_text::kProductName, status);
    return;
  }
  if (ui_.modalOpen()) {
    // This completion runs inside the open alert's event loop: a second alert would stack
    // on it. The failure is shown as soon as the open one closes.
    deferredFailure_ = description;
    return;
  }
  showModal(failureAlert(description));
}

AlertResponse AppDelegate::showModal(const AlertSpec& alert) {
  AlertResponse response = ui_.runModal(alert);
  showDeferredFailure();
  return response;
}

void AppDelegate::showDeferredFailure() {
  if (ui_.modalOpen()) return;
  if (deferredPage_) pageNotOpened(*std::exchange(deferredPage_, std::nullopt));
  if (ui_.modalOpen() || !deferredFailure_) return;
  showModal(failureAlert(*std::exchange(deferredFailure_, std::nullopt)));
}

// The token dialog: a masked field, the pairing details, then a manual sync.
void AppDelegate::configureToken() {
  AlertSpec dialog;
  dialog.message = "Connect Vantorel Helper";
  dialog.informativeText = "Paste the Helper sync token from " + pageUrl("/connect") +
                           ".\nIt only writes your own summaries to your own account.";
  dialog.buttons = {"Save", "Cancel"};
  // The note holds: text beyond the field's limit is beyond it in bytes too.
  dialog.field = MaskedField{std::string(menu_text::kTokenPrefix) + "\u2026", 360, 24,
                             menu_text::kTokenFieldMaxLength,
                             "That was longer than " + std::to_string(kMaxTokenBytes) +
                                 " bytes, so it is not a sync token. Copy the token again."};
  const AlertResponse response = showModal(dialog);
  if (response.button != 0) return;

  const auto [token, fault] = tokenFromInput(response.fieldText);
  if (fault == TokenFault::kEmpty) return;
  // A line break or other control character inside would split the upload's header.
  if (fault == TokenFault::kNotPlainText) {
    showModal({kSaveFailed,
               "The pasted text contains control characters, so it is not a sync token. "
               "Copy the token again from " +
                   pageUrl("/connect") + ".",
               AlertStyle::kWarning,
               {},
               {}});
    return;
  }
  if (fault == TokenFault::kTooLong) {
    // The field's own limit leaves room for white space around the longest token.
    showModal({kSaveFailed,
               "The pasted text is longer than " + std::to_string(kMaxTokenBytes) +
                   " bytes, so it is not a sync token. Copy the token again from " +
                   pageUrl("/connect") + ".",
               AlertStyle::kWarning,
               {},
               {}});
    return;
  }
  if (storeToken(token)) syncNow(true);
}

bool AppDelegate::storeToken(const std::string& token) {
  try {
    // Waits while a sync run records lastSync, so neither write undoes the other.
    storePairedToken(settings_.configFile, token, settings_.defaultApiUrl);
    return true;
  } catch (const std::exception& error) {
    showModal({kSaveFailed, describeError(error), AlertStyle::kWarning, {}, {}});
    return false;
  }
}

}  // namespace vantorel
