// Linux: a desktop starts the tray app at login from its autostart folder, so there is no
// login item to register; the flag says where to look instead of starting the tray app.
#include "app/login_item.h"

#include <ostream>

namespace vantorel {

int runLoginItem(std::optional<LoginItemAction>, const Console& console) {
  console.failure(
      "vantorel-helper: --login-item is for macOS. Here the tray app starts at login from "
      "a copy of vantorel-helper.desktop in ~/.config/autostart: see vantorel-helper(1), "
      "FILES.");
  return console.finish(2);
}

std::string loginItemHelp() { return {}; }

}  // namespace vantorel
