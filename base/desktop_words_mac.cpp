// macOS: the menu bar, and the executable inside the app bundle, which is on no PATH.
#include "base/desktop_words.h"

#include <mach-o/dyld.h>

#include <cstdint>
#include <vector>

#include "base/text.h"

namespace vantorel {
namespace {

// The path of this program as the system started it, or the bundle's usual place.
std::string executablePath() {
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);  // fails, and says the size it needs
  std::vector<char> path(size + 1, '\0');
  if (size == 0 || _NSGetExecutablePath(path.data(), &size) != 0) {
    return "/Applications/Vantorel Helper.app/Contents/MacOS/Vantorel Helper";
  }
  return std::string(path.data());
}

}  // namespace

const char* iconPlace() { return "the menu bar"; }
const char* notificationSettingsPlace() { return "System Settings \u203A Notifications"; }

// The bundle's executable is on no PATH, and Finder starts it by its full path anyway.
std::string oneShotCommand(const std::string&) {
  return shellWord(executablePath()) + " --sync-once";
}

}  // namespace vantorel
