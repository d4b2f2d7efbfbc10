// Process entry: the program-wide defaults, then the mode that the command line chooses.
#include <curl/curl.h>
#include <unistd.h>

#include <ctime>
#include <ostream>

#include "app/arguments.h"
#include "app/cli_info.h"
#include "app/console.h"
#include "app/login_item.h"
#include "app/one_shot.h"
#include "app/print_payload.h"
#include "app/set_token.h"
#include "app/status_report.h"
#include "app/tray_launch.h"
#include "config/defaults.h"
#include "config/environment.h"
#include "config/instance_lock.h"
#include "config/runtime_directory.h"

int main(int argc, char** argv) {
  using vantorel::Mode;
  // Before any thread exists: libcurl's global state is not thread-safe to set up.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::string home = vantorel::homeDirectory();
  const vantorel::ProgramDefaults defaults = vantorel::programDefaults(home);

  auto settings =
      vantorel::SyncSettings::current(home, defaults.defaultApiUrl, defaults.defaultDbPath);
  // Beside the tray app's lock in the runtime folder, which a read-only configuration
  // folder leaves writable.
  if (const auto runtime = vantorel::appRuntimeDirectory()) {
    settings.unrecordedNote = *runtime / "unrecorded-sync.json";
  }

  // Decided before any GUI object exists, so the command-line modes need no display.
  const Mode mode = vantorel::chooseMode(argc, argv);
  // The tray app writes no output of its own that a reader waits for, and keeps the signal
  // dispositions it was started with.
  if (mode == Mode::kTrayApp) return vantorel::launchTrayApp(argc, argv, settings);

  // From here on a mode prints, and every write goes through this console.
  const vantorel::Console console = vantorel::standardConsole();
  switch (mode) {
    case Mode::kSyncOnce:
      return vantorel::runOneShot(settings, console);
    case Mode::kSetToken:
      return vantorel::runSetToken(settings.configFile, defaults.defaultApiUrl, STDIN_FILENO,
                                   console);
    case Mode::kStatus:
      return vantorel::runStatus({settings.configFile, defaults.defaultApiUrl,
                                  vantorel::LocalStoreOptions::current(defaults.defaultDbPath),
                                  vantorel::environmentValue(vantorel::kDbPathVariable).has_value(),
                                  vantorel::instanceLockFiles(settings.configFile),
                                  std::time(nullptr), settings.unrecordedNote},
                                 console);
    case Mode::kPrintPayload:
      return vantorel::runPrintPayload(vantorel::LocalStoreOptions::current(defaults.defaultDbPath),
                                       console);
    case Mode::kLoginItem:
      return vantorel::runLoginItem(vantorel::loginItemAction(argc, argv), console);
    case Mode::kVersion:
      console.out << vantorel::versionText();
      return console.finish(0);
    case Mode::kHelp:
      console.out << vantorel::helpText();
      return console.finish(0);
    case Mode::kTrayApp:
      break;
  }
  return 1;  // not reached: the tray app started above
}
