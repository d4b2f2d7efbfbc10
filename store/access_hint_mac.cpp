// The refused-read hint on macOS: the recorder's container is behind the user's privacy
// choice, which System Settings keeps.
#include "store/access_hint.h"

namespace vantorel {

const char* accessRefusedHint() {
  return "Allow Vantorel Helper under System Settings \u203A Privacy & Security, then sync "
         "again.";
}

}  // namespace vantorel
