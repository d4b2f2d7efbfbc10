// Private mounts for tests: a tiny tmpfs (a full disk), bind mounts, read-only ones too.
#pragma once

#include <filesystem>
#include <string>

namespace vantorel::test {

// Moves this process into a mount namespace of its own, so that the mounts below vanish
// with it and nobody else sees them. Must be called while the process has one thread.
// Returns an empty text on success, else why it was not possible.
std::string enterPrivateMountNamespace();

// Mounts a tmpfs of `bytes` over `dir`. Empty text on success, else the reason.
std::string mountTmpfs(const std::filesystem::path& dir, std::size_t bytes);

// Makes `dir` read-only through a bind mount onto itself. Empty text on success.
std::string bindReadOnly(const std::filesystem::path& dir);

// Puts `source` (a file or a directory) in the place of `target` through a bind mount.
// Empty text on success.
std::string bindOver(const std::filesystem::path& source, const std::filesystem::path& target);

// Detaches the mount at `dir`, so that the temporary directory under it can be removed.
void unmount(const std::filesystem::path& dir);

// Fills the file system holding `dir` until a write fails for lack of space.
void fillFileSystem(const std::filesystem::path& dir);

}  // namespace vantorel::test
