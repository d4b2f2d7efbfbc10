// Keeping the tray icon known to the desktop's panel when the panel restarts.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace vantorel {

// One entry of a StatusNotifier watcher's RegisteredStatusNotifierItems: the bus name that
// serves the item, and its object path (empty where the entry names none).
struct WatcherEntry {
  QString service;
  QString path;
  bool operator==(const WatcherEntry&) const = default;
};

// Watchers write their entries in three forms: the bare bus name as the item gave it
// (":1.10", "org.kde.StatusNotifierItem-12-1"), the bus name followed by the object path
// (":1.10/StatusNotifierItem", as xfce4-panel, lxqt-panel and Plasma do), or the two joined by
// "@" (":1.13@/StatusNotifierItem", as GNOME's AppIndicator extension does). A bus name holds
// neither "/" nor "@", so the first of the two ends it.
WatcherEntry parseWatcherEntry(const QString& entry);

// True when one of `listed` (watcher entries) names the item that one of `services` (bus
// names) serves at the path where items live, /StatusNotifierItem, or with no path given.
bool watcherListsItem(const QStringList& listed, const QStringList& services);

// While it lives, follows the desktop's StatusNotifier watcher (the panel's registry of tray
// items) on the session bus: whenever a watcher appears or its name changes owner, the
// app's item registers with it again, retrying with a growing delay while a restarting
// panel's watcher still refuses. Needs a QApplication; main thread only. Where the system
// shows the icon itself (macOS), or with no session bus, it does nothing.
class TrayRegistration {
 public:
  TrayRegistration();
  ~TrayRegistration();
  TrayRegistration(const TrayRegistration&) = delete;
  TrayRegistration& operator=(const TrayRegistration&) = delete;

  // False when the app's StatusNotifier item is not registered with a watcher now (none runs,
  // or it has not taken the item yet); true when it is, and where the icon does not go
  // through a watcher (an XEmbed tray, the macOS menu bar). Asks the watcher, waiting for
  // its answer for half a second at most.
  bool iconShown() const;

  // What hosts read as the item's accessible description (IconAccessibleDesc and
  // AttentionAccessibleDesc), in screen readers and GNOME's extension: set with each tool
  // tip, so that both say the same. Nothing where the icon is no StatusNotifier item.
  void setAccessibleDescription(const QString& text);

 private:
  struct Follower;
  std::unique_ptr<Follower> follower_;
};

}  // namespace vantorel
