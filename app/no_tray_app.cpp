// The tray launch of a build without the tray app (VANTOREL_TRAY off): only a message.
#include <iostream>

#include "app/tray_launch.h"
#include "base/desktop_words.h"

namespace vantorel {

int launchTrayApp(int argc, char** argv, const SyncSettings&) {
  std::cerr << "This Vantorel Helper was built without its tray app.\nSync from the command "
               "line or a timer with:\n  "
            << oneShotCommand(argc > 0 && argv[0] ? argv[0] : "") << "\n";
  return 1;
}

}  // namespace vantorel
