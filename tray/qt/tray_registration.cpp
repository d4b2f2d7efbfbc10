// Reading a StatusNotifier watcher's list of items, whatever form its entries take.
#include "tray/qt/tray_registration.h"

#include <algorithm>

namespace vantorel {

WatcherEntry parseWatcherEntry(const QString& entry) {
  const auto end =
      std::find_if(entry.begin(), entry.end(), [](QChar c) { return c == '/' || c == '@'; });
  if (end == entry.end()) return {entry, {}};
  const qsizetype at = end - entry.begin();
  // "@" only separates; "/" already begins the path.
  return {entry.left(at), entry.mid(*end == '@' ? at + 1 : at)};
}

bool watcherListsItem(const QStringList& listed, const QStringList& services) {
  return std::any_of(listed.begin(), listed.end(), [&](const QString& text) {
    const WatcherEntry entry = parseWatcherEntry(text);
    return !entry.service.isEmpty() && services.contains(entry.service) &&
           (entry.path.isEmpty() || entry.path == QLatin1String("/StatusNotifierItem"));
  });
}

}  // namespace vantorel
