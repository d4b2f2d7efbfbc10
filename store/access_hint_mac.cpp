// The refused-read hint on macOS: the recorder's container is behind the user's privacy
// choice, which System Settings keeps and tccutil resets.
#include "store/access_hint.h"

#include <string>

#include "config/build_info.h"

namespace vantorel {

const char* accessRefusedHint() {
  static const std::string hint =
      std::string(
          "Allow Vantorel Helper in System Settings \u203A Privacy & Security \u203A "
          "Full Disk Access (on macOS 14 and later, App Data if it is listed there), "
          "or have macOS ask again with: tccutil reset SystemPolicyAppData ") +
      build::kHelperBundleId + ". Then sync again.";
  return hint.c_str();
}

}  // namespace vantorel
