// Process entry: the program-wide defaults, then one-shot mode or the tray app.
#include <curl/curl.h>

#include <iostream>

#include "app/cli_info.h"
#include "app/one_shot.h"
#include "app/print_payload.h"
#include "app/tray_app.h"
#include "config/defaults.h"
#include "config/system.h"

int main(int argc, char** argv) {
  // Before any thread exists: libcurl's global state is not thread-safe to set up.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::string home = vantorel::homeDirectory();
  const vantorel::ProgramDefaults defaults = vantorel::programDefaults(home);

  const auto settings =
      vantorel::SyncSettings::current(home, defaults.defaultApiUrl, defaults.defaultDbPath);

  // Decided before any GUI object exists, so one-shot mode needs no display.
  if (vantorel::hasArgument(argc, argv, "--sync-once")) {
    return vantorel::runOneShot(settings, std::cout, std::cerr);
  }
  if (vantorel::hasArgument(argc, argv, "--print-payload")) {
    return vantorel::runPrintPayload(vantorel::StoreOptions::current(defaults.defaultDbPath),
                                     std::cout, std::cerr);
  }
  if (const auto status = vantorel::runInfoRequest(argc, argv, std::cout)) return *status;
  return vantorel::runTrayApp(argc, argv, settings);
}
