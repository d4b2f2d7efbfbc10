// Linux desktops: a system tray or a panel, and the helper by the name it was started by.
#include "base/desktop_words.h"

#include <string>

#include "base/text.h"

namespace vantorel {

const char* iconPlace() { return "the system tray or panel"; }
const char* notificationSettingsPlace() { return "the desktop's notification settings"; }

std::string oneShotCommand(const std::string& program) {
  // Started by its name on PATH (a desktop launcher does), that name finds it again.
  return shellWord(program.empty() ? "vantorel-helper" : program) + " --sync-once";
}

}  // namespace vantorel
