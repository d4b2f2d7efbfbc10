// Linux desktops: a system tray or a panel, and the helper on PATH.
#include "menubar/desktop_words.h"

namespace vantorel {

const char* iconPlace() { return "the system tray or panel"; }

std::string oneShotCommand() { return "vantorel-helper --sync-once"; }

}  // namespace vantorel
