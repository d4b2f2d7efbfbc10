// The app's own files in the user's runtime folder: a folder that nobody else can write, and
// files written so that nothing found at their names is followed or trusted.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// Creates `directory` and its missing parents, and makes it 0700: the folder of the tray
// app's lock and of its runtime files. Throws std::system_error naming the step that failed.
void makeOwnerOnlyDirectory(const std::filesystem::path& directory);

// Puts `bytes` at vantorel/`name` in the user's runtime folder (userRuntimeDirectory; the
// vantorel folder made as makeOwnerOnlyDirectory makes it), owner-only (0600). The bytes go
// to a fresh temporary file in that folder, which is then renamed over the name: a symbolic
// link or another user's file found there is replaced, never written through. The file's
// path; nullopt, with nothing left behind, when there is no runtime folder or a step fails.
// Never throws.
std::optional<std::filesystem::path> writeRuntimeFile(const std::string& name,
                                                      std::string_view bytes);

}  // namespace vantorel
