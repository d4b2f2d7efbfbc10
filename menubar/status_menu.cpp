// AppDelegate's launch, menu, status line, web pages and quitting.
#include "config/config.h"
#include "config/time_text.h"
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
  // The delegate owns the timer, so a tick can never outlive it.
  timer = ui_.startRepeatingTimer(kSyncInterval, [this] { syncNow(false); });
}

void AppDelegate::buildMenu() {
  auto menu = ui_.createMenu();
  menu->addItem({menu_text::kProductName, {}, 0, false});
  statusLine = &menu->addItem({menu_text::kStarting, {}, 0, false});
  menu->addSeparator();
  syncItem = &menu->addItem({"Sync Now", [this] { syncNowAction(); }, 's'});
  menu->addItem({"Open Dashboard", [this] { openDashboard(); }, 'd'});
  menu->addItem({"Connect AI", [this] { openConnect(); }});
  menu->addSeparator();
  menu->addItem({"Configure Sync Token\u2026", [this] { configureToken(); }});
  menu->addItem({"Open Setup Guide", [this] { openSetup(); }});
  menu->addSeparator();
  menu->addItem({"Quit Vantorel Helper", [this] { quitApp(); }, 'q'});
  statusItem->setMenu(std::move(menu));
}

void AppDelegate::updateStatus(const std::string& text) {
  if (statusLine) statusLine->setTitle(text);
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

}  // namespace vantorel
