// The program-wide defaults from the build settings.
#include "config/defaults.h"

#include "config/build_info.h"
#include "config/environment.h"

namespace vantorel {

ProgramDefaults programDefaults(const std::string& home) {
  const std::string dbPath = std::string("~/Library/Containers/") + build::kRecorderBundleId +
                             "/Data/Library/Application Support/Pulsedock/kordo.sqlite";
  return {build::kAppVersion, build::kWebOrigin, expandTilde(dbPath, home)};
}

}  // namespace vantorel
