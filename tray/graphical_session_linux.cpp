// X11 and Wayland: a graphical session is what DISPLAY or WAYLAND_DISPLAY names.
#include "tray/graphical_session.h"

#include "config/environment.h"

namespace vantorel {

std::optional<std::string> missingGraphicalSession() {
  // An explicit platform choice (offscreen, vnc, ...) is Qt's business.
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    if (!environmentValue(name).value_or("").empty()) return std::nullopt;
  }
  return "DISPLAY and WAYLAND_DISPLAY are not set";
}

}  // namespace vantorel
