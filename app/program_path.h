// Where the running program's file is: the place its tray module is looked for from.
#pragma once

#include <filesystem>
#include <optional>

namespace vantorel {

// The absolute path of the running executable, with symbolic links resolved, so that a
// link to the program finds the files installed beside the real one. nullopt when the
// system does not tell.
std::optional<std::filesystem::path> programPath();

}  // namespace vantorel
