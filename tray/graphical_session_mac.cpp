// macOS: a graphical session is a window server session of this login (none over SSH).
#include "tray/graphical_session.h"

#include <CoreGraphics/CoreGraphics.h>

#include <memory>
#include <type_traits>

namespace vantorel {

std::optional<std::string> missingGraphicalSession() {
  // NULL when the caller runs outside a Quartz GUI session or the window server is off.
  const std::unique_ptr<std::remove_pointer_t<CFDictionaryRef>, decltype(&CFRelease)> session(
      CGSessionCopyCurrentDictionary(), &CFRelease);
  if (session) return std::nullopt;
  return "this login has no window server session (for example over SSH)";
}

}  // namespace vantorel
