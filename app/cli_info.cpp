// The texts of --version and --help.
#include "app/cli_info.h"

#include "app/login_item.h"
#include "config/build_info.h"
#include "config/defaults.h"

namespace vantorel {

std::string versionText() { return std::string("vantorel-helper ") + build::kAppVersion + "\n"; }

std::string helpText() {
  return "Usage: vantorel-helper [--sync-once | --set-token | --status | --print-payload |\n"
         "                       --version | --help]\n"
         "\n"
         "Uploads daily, sleep and workout summaries of the last 14 days from the\n"
         "recorder app's local database to the Vantorel service.\n"
         "\n"
         "Without an option it starts the tray app, which syncs at launch and every\n"
         "15 minutes.\n"
         "\n"
         "  --sync-once      sync once; print \"Synced: daily D, sleep S, workouts W\" and\n"
         "                   exit 0, or \"Sync failed: REASON\" on standard error and exit 1\n"
         "  --set-token      read the sync token from the first line of standard input\n"
         "                   (hidden when typed at a terminal), store it, and exit\n"
         "  --status         show whether a token is set, the API URL, the database, the\n"
         "                   last sync and the tray app; exit 1 when a sync could not start\n"
         "  --print-payload  print the document a sync would upload now, and exit\n" +
         loginItemHelp() +
         "  --version        print the version and exit\n"
         "  --help           print this help and exit\n"
         "\n"
         "Configuration: ~/.config/vantorel/config.json (token, apiUrl, deviceName,\n"
         "pairedAt, lastSync). " +
         kDbPathVariable + " replaces the database path.\nSee vantorel-helper(1).\n";
}

}  // namespace vantorel
