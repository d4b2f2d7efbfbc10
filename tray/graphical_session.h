// Whether this process may open windows: a graphical session to show the tray app in.
#pragma once

#include <optional>
#include <string>

namespace vantorel {

// nullopt when the tray app can reach a graphical session; else what is missing, as the
// end of a sentence ("DISPLAY and WAYLAND_DISPLAY are not set"). Asked before the
// QApplication exists, so that a login over SSH gets this text and not the toolkit's
// failure. Never fails; makes no window-system connection on Linux.
std::optional<std::string> missingGraphicalSession();

}  // namespace vantorel
