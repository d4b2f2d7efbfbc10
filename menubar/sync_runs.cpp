// AppDelegate's sync runs: the overlap guard, the background run and its two completions.
#include "menubar/app_delegate.h"
#include "sync/sync_error.h"

namespace vantorel {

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
  updateStatus(formattedLastSync() + " \u00b7 +" + std::to_string(result.daily) + " days");
}

void AppDelegate::syncFailed(const std::string& description, bool manual) {
  syncing = false;
  if (syncItem) syncItem->setEnabled(true);
  lastError = description;
  updateStatus("Sync failed: " + description);
  if (manual) {
    ui_.runModal({"Vantorel Helper could not sync", description, AlertStyle::warning, {}, {}});
  }
}

}  // namespace vantorel
