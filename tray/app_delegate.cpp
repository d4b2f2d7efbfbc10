// AppDelegate: launch, menu, status line, web pages, sync runs, the token dialog, quitting.
#include "tray/app_delegate.h"

#include <utility>

#include "base/desktop_words.h"
#include "base/sync_error.h"
#include "config/defaults.h"
#include "config/pairing.h"
#include "config/token_words.h"

namespace vantorel {
namespace {

// The hint on a line of its own, to follow a text; empty when there is none.
std::string hintLine(FailureClass failure) {
  const std::string hint = failureHint(failure);
  return hint.empty() ? hint : "\n" + hint;
}

AlertSpec failureAlert(const std::string& description, FailureClass failure) {
  return {"Vantorel Helper could not sync",
          description + hintLine(failure),
          AlertStyle::kWarning,
          {},
          {}};
}

constexpr const char* kSaveFailed = "Could not save the token";

}  // namespace

std::string failureHint(FailureClass failure) {
  switch (failure) {
    case FailureClass::kNoNetwork:
      return "This computer seems to be offline, or apiUrl names a host that does not exist: "
             "check the network connection and apiUrl. The next sync tries again.";
    case FailureClass::kServerDown:
      return "The service could not be reached; it may be down for a moment. The next sync "
             "tries again.";
    case FailureClass::kTokenRefused:
      return menu_text::kTokenRefusedHint;
    case FailureClass::kRateLimited:
      return "The service asked for fewer syncs: wait a few minutes before syncing again.";
    case FailureClass::kServerError:
      return "The service has a problem of its own; nothing needs changing here. The next "
             "sync tries again.";
    case FailureClass::kProxy:
      return "The proxy on the way failed: check the proxy settings, or ask whoever runs the "
             "network.";
    case FailureClass::kCertificate:
      return "The server's certificate was not trusted, so nothing was sent: check the date "
             "and time, and apiUrl.";
    case FailureClass::kNotTheService:
      return "Something other than the service answered: check apiUrl, or sign in to this "
             "network in a browser first.";
    case FailureClass::kNoToken:
      return "Paste the token from the service's Connect page to start syncing.";
    case FailureClass::kDatabase:
      return std::string(
                 "Nothing was sent: check that the recorder app has recorded data on "
                 "this computer, or ") +
             kDbPathVariable + ".";
    case FailureClass::kConfiguration:
      return "Check apiUrl in ~/.config/vantorel/config.json.";
    case FailureClass::kUnknown:
      break;
  }
  return {};
}

std::string notificationsOffNote(NotificationRefusal why) {
  if (why == NotificationRefusal::kNotAllowed) return menu_text::kNotificationsNotAllowed;
  return std::string(
             "Notifications are off for Vantorel Helper, so sync failures show only "
             "here: allow them in ") +
         notificationSettingsPlace() + ".";
}

AppDelegate::AppDelegate(UiLayer& ui, SyncSettings settings, SyncFunction sync)
    : ui_(ui), settings_(std::move(settings)), sync_(std::move(sync)) {}

void AppDelegate::launch() {
  // Before the accessory set-up, which asks for notifications where the desktop asks.
  ui_.watchNotificationRefusal([this](NotificationRefusal why) { notificationsRefused(why); });
  ui_.becomeAccessory();
  statusItem_ = &ui_.createStatusItem();
  statusItem_->setImage(menu_text::kProductName);
  buildMenu();
  updateStatus(menu_text::kStarting);
  syncNow(false);
  // The delegate owns the timers, so a tick can never outlive it. A tick that comes while
  // an alert is open still starts its run: an automatic run never opens a dialog.
  timer_ = ui_.startRepeatingTimer(kSyncInterval, [this] { syncNow(false); });
  refreshTimer_ = ui_.startRepeatingTimer(kRefreshInterval, [this] { refreshTick(); });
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
  toolTipStatus_ = text + detail;
  showToolTip();
}

void AppDelegate::showToolTip() {
  if (!statusItem_ || !statusLine_) return;
  statusItem_->setToolTip(std::string(menu_text::kProductName) + "\n" + toolTipStatus_ +
                          notificationsOff_);
}

void AppDelegate::notificationsRefused(NotificationRefusal why) {
  // Failures that would have been notified show in the menu and the tool tip only: the tool
  // tip says so from now on, once, rather than an alert the user did not ask for.
  notificationsOff_ = "\n" + notificationsOffNote(why);
  showToolTip();
}

void AppDelegate::refreshStatus() {
  if (!syncing_ && lastSuccess_) showStatus(lastSyncStatus(), recordDetail());
}

std::string AppDelegate::lastSyncStatus() const {
  // A success that could not be written leaves an older lastSync (or none) in the
  // configuration: the phrase is then this run's own time, marked as not recorded.
  const auto& unrecorded = lastSuccess_->recordError;
  const std::string when =
      unrecorded ? "Last sync " + ui_.relativePhrase(unrecorded->at) + menu_text::kNotRecorded
                 : formattedLastSync();
  return when + " \u00b7 +" + std::to_string(lastSuccess_->daily) + " days";
}

std::string AppDelegate::recordDetail() const {
  const auto& unrecorded = lastSuccess_->recordError;
  return unrecorded ? "\n" + unrecorded->sentence() : "";
}

void AppDelegate::refreshTick() {
  refreshStatus();
  if (freshTicks_ >= kFreshRefreshTicks) freshRefreshTimer_.reset();
}

void AppDelegate::freshRefreshTick() {
  ++freshTicks_;
  refreshStatus();
}

void AppDelegate::startFreshRefresh() {
  freshTicks_ = 0;
  freshRefreshTimer_ =
      ui_.startRepeatingTimer(kFreshRefreshInterval, [this] { freshRefreshTick(); });
}

std::string AppDelegate::formattedLastSync() const {
  const auto lastSync =
      ConfigSnapshot::read(settings_.configFile, settings_.defaultApiUrl).lastSync;
  if (!lastSync) return menu_text::kNotSynced;
  if (!lastSync->at) return menu_text::kLastSyncRecorded;
  return "Last sync " + ui_.relativePhrase(*lastSync->at);
}

std::string AppDelegate::pageUrl(const std::string& path) const {
  // Always the built-in origin: a configured apiUrl only moves the upload.
  return settings_.defaultApiUrl + path;
}

void AppDelegate::openDashboard() { openPage("/app"); }
void AppDelegate::openConnect() { openPage(kConnectPath); }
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
  ui_.runInBackground(
      [settings = settings_, sync = sync_, manual, this]() -> std::function<void()> {
        // Only values are used here; `this` is captured for the main-thread completion alone.
        try {
          const SyncResult result = sync(settings);
          return [this, result, manual] { syncSucceeded(result, manual); };
        } catch (const std::exception& error) {
          return [this, description = describeError(error), failure = failureClassOf(error),
                  manual] { syncFailed(description, failure, manual); };
        } catch (...) {
          return [this, manual] {
            syncFailed("An unexpected error stopped the sync.", FailureClass::kUnknown, manual);
          };
        }
      });
}

void AppDelegate::syncSucceeded(const SyncResult& result, bool manual) {
  syncing_ = false;
  if (syncItem_) syncItem_->setEnabled(true);
  lastError_.reset();
  lastSuccess_ = result;
  if (statusItem_) {
    // The mark first, so that the icon changes once, from syncing to plain.
    statusItem_->setAlertMark(false);
    statusItem_->setSyncing(false);
  }
  refreshStatus();
  startFreshRefresh();
  // The user asked and the menu has closed since: a brief word that it worked, which the
  // desktop shows and lets go of. Automatic runs stay quiet, as a success is the usual case.
  if (manual) {
    ui_.notify({menu_text::kProductName,
                "Synced \u00b7 +" + std::to_string(result.daily) + " days" + recordDetail(),
                {},
                true});
  }
}

void AppDelegate::syncFailed(const std::string& description, FailureClass failure, bool manual) {
  syncing_ = false;
  if (syncItem_) syncItem_->setEnabled(true);
  // Failing since the last success (or launch) already, or only from this run on.
  const bool firstFailure = !lastError_;
  lastError_ = description;
  lastSuccess_.reset();
  freshRefreshTimer_.reset();  // the failure's text does not age
  if (statusItem_) {
    statusItem_->setAlertMark(true);
    statusItem_->setSyncing(false);
  }
  const std::string status = "Sync failed: " + description;
  showStatus(status, hintLine(failure));
  if (!manual) {
    // Syncing has just started to fail, with nobody looking at the icon: the desktop says so
    // once, until a run succeeds again. A manual run shows its alert instead.
    if (firstFailure) notifyFailure(status, failure);
    return;
  }
  if (ui_.modalOpen()) {
    // This completion runs inside the open alert's event loop: a second alert would stack
    // on it. The failure is shown as soon as the open one closes.
    deferredFailure_ = Failure{description, failure};
    return;
  }
  showModal(failureAlert(description, failure));
}

void AppDelegate::notifyFailure(const std::string& status, FailureClass failure) {
  // The plain sentence first, the exact text after it; and what can be done at once.
  const std::string hint = failureHint(failure);
  NotificationSpec notification{menu_text::kProductName,
                                hint.empty() ? status : hint + "\n" + status,
                                {{"Sync Now", whenNoModal(&AppDelegate::syncNowAction)}}};
  if (failure == FailureClass::kTokenRefused || failure == FailureClass::kNoToken) {
    notification.actions.push_back(
        {"Configure Sync Token\u2026", whenNoModal(&AppDelegate::configureToken)});
  }
  ui_.notify(notification);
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
  const Failure failure = *std::exchange(deferredFailure_, std::nullopt);
  showModal(failureAlert(failure.description, failure.failureClass));
}

// The token dialog: a masked field, the pairing details, then a manual sync.
void AppDelegate::configureToken() {
  AlertSpec dialog;
  dialog.message = "Connect Vantorel Helper";
  dialog.informativeText = "Paste the Helper sync token from " + pageUrl(kConnectPath) +
                           ".\nIt only writes your own summaries to your own account.";
  dialog.buttons = {"Save", "Cancel"};
  dialog.cancelButton = 1;
  // The note holds: text beyond the field's limit is beyond it in bytes too.
  dialog.field = MaskedField{std::string(menu_text::kTokenPrefix) + "\u2026", 360, 24,
                             menu_text::kTokenFieldMaxLength,
                             "That was longer than " + std::to_string(kMaxTokenBytes) +
                                 " bytes, so it is not a sync token. Copy the token again."};
  const AlertResponse response = showModal(dialog);
  if (response.button != 0) return;

  const auto [token, fault] = tokenFromInput(response.fieldText);
  if (fault) {
    // Nothing pasted closes the dialog without a word; any other fault is told.
    const std::string refusal =
        tokenFaultText(*fault, TokenFaultPlace::kTokenDialog, pageUrl(kConnectPath));
    if (!refusal.empty()) showModal({kSaveFailed, refusal, AlertStyle::kWarning, {}, {}});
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
