// The user's own folder for runtime files such as locks, as the platform names it.
#pragma once

#include <filesystem>
#include <optional>

namespace vantorel {

// The per-user runtime folder: XDG_RUNTIME_DIR on Linux and other freedesktop systems (when
// it is an absolute path to a directory of this user that nobody else can write), the
// per-user temporary folder on macOS. nullopt when there is none.
std::optional<std::filesystem::path> userRuntimeDirectory();

// The app's own folder in it (vantorel/), for its lock and runtime files; nullopt when there is
// no runtime folder. Not created here.
inline std::optional<std::filesystem::path> appRuntimeDirectory() {
  auto runtime = userRuntimeDirectory();
  if (runtime) *runtime /= "vantorel";
  return runtime;
}

}  // namespace vantorel
