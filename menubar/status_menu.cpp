// AppDelegate's launch, menu, status line, web pages and quitting.
#include "config/config.h"
#include "base/iso_time.h"
#include "menubar/app_delegate.h"

namespace vantorel {

AppDelegate::AppDelegate(UiLayer& ui, SyncSettings settings, SyncFunction sync)
    : ui_(ui), settings_(std::move(settings)), sync_(std::move(sync)) {}

void AppDelegate::launch() {
  ui_.becomeAccessory();
  statusItem = &ui_.createStatusItem();
  statusItem->setImage(menu_text::kProductName);
  buildMenu();
  updateStatus(menu_text::kStarting);
  syncNow(false);
  // The delegate owns the timers, so a tick can never outlive it. A tick that comes while
  // an alert is open still starts its run: an automatic run never opens a dialog.
  timer = ui_.startRepeatingTimer(kSyncInterval, [this] { syncNow(false); });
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
  auto menu = ui_.createMenu();
  menu->addItem({menu_text::kProductName, {}, 0, false});
  statusLine = &menu->addItem({menu_text::kStarting, {}, 0, false});
  menu->addSeparator();
  syncItem = &menu->addItem({"Sync Now", whenNoModal(&AppDelegate::syncNowAction), 's'});
  menu->addItem({"Open Dashboard", whenNoModal(&AppDelegate::openDashboard), 'd'});
  menu->addItem({"Connect AI", whenNoModal(&AppDelegate::openConnect)});
  menu->addSeparator();
  menu->addItem({"Configure Sync Token\u2026", whenNoModal(&AppDelegate::configureToken)});
  menu->addItem({"Open Setup Guide", whenNoModal(&AppDelegate::openSetup)});
  menu->addSeparator();
  menu->addItem({"Quit Vantorel Helper", whenNoModal(&AppDelegate::quitApp), 'q'});
  menu->setAboutToShow([this] { refreshStatus(); });
  statusItem->setMenu(std::move(menu));
}

void AppDelegate::updateStatus(const std::string& text) {
  if (!statusLine) return;
  statusLine->setTitle(text);
  // The menu entry may be shortened for display; the tool tip has room for the whole text.
  if (statusItem) statusItem->setToolTip(std::string(menu_text::kProductName) + "\n" + text);
}

void AppDelegate::refreshStatus() {
  if (!syncing && lastDaily_) updateStatus(lastSyncStatus(*lastDaily_));
}

std::string AppDelegate::lastSyncStatus(std::int64_t daily) const {
  return formattedLastSync() + " \u00b7 +" + std::to_string(daily) + " days";
}

std::string AppDelegate::formattedLastSync() const {
  const auto config = readConfig(settings_.configFile);
  if (!config) return menu_text::kNotSynced;
  const auto lastSync = config->find("lastSync");
  if (lastSync == config->end() || !lastSync->is_object()) return menu_text::kNotSynced;
  const auto at = lastSync->find("at");
  if (at == lastSync->end() || !at->is_string()) return menu_text::kNotSynced;
  const auto instant = parseIso(at->get<std::string>());
  if (!instant) return menu_text::kLastSyncRecorded;
  return "Last sync " + ui_.relativePhrase(*instant);
}

std::string AppDelegate::pageUrl(const std::string& path) const {
  // Always the built-in origin: a configured apiUrl only moves the upload.
  return settings_.defaultApiUrl + path;
}

void AppDelegate::openDashboard() { ui_.openUrl(pageUrl("/app")); }
void AppDelegate::openConnect() { ui_.openUrl(pageUrl("/connect")); }
void AppDelegate::openSetup() { ui_.openUrl(pageUrl("/onboarding")); }

void AppDelegate::quitApp() { ui_.terminate(); }

void AppDelegate::showRunningInstance() {
  if (ui_.modalOpen()) return ui_.raiseModal();
  if (statusItem && statusItem->openMenu()) return;
  showModal({menu_text::kAlreadyRunning,
             "Its icon is in the system tray or panel: click it for the menu.",
             AlertStyle::informational,
             {},
             {}});
}

}  // namespace vantorel
