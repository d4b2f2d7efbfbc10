// AppDelegate's sync runs: the overlap guard, the background run and its two completions.
#include <utility>

#include "menubar/app_delegate.h"
#include "base/sync_error.h"

namespace vantorel {
namespace {

AlertSpec failureAlert(const std::string& description) {
  return {"Vantorel Helper could not sync", description, AlertStyle::warning, {}, {}};
}

}  // namespace

void AppDelegate::syncNowAction() { syncNow(true); }

void AppDelegate::syncNow(bool manual) {
  if (syncing) return;  // dropped, not queued: the run under way reports soon enough
  syncing = true;
  if (syncItem) syncItem->setEnabled(false);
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
  syncing = false;
  if (syncItem) syncItem->setEnabled(true);
  lastError.reset();
  lastDaily_ = result.daily;
  if (statusItem) statusItem->setAlertMark(false);
  updateStatus(lastSyncStatus(result.daily));
}

void AppDelegate::syncFailed(const std::string& description, bool manual) {
  syncing = false;
  if (syncItem) syncItem->setEnabled(true);
  lastError = description;
  lastDaily_.reset();
  if (statusItem) statusItem->setAlertMark(true);
  updateStatus("Sync failed: " + description);
  if (!manual) return;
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
  if (ui_.modalOpen() || !deferredFailure_) return;
  showModal(failureAlert(*std::exchange(deferredFailure_, std::nullopt)));
}

}  // namespace vantorel
