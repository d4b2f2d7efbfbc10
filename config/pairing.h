// Storing a sync token together with the pairing details kept beside it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace vantorel {

// How long a token save waits for another writer of the configuration (a sync run recording
// lastSync, another save) before it fails.
inline constexpr std::chrono::seconds kTokenSaveLockWait{10};

// Stores `token` in the configuration file `configFile` as one read-modify-write, exclusive
// against every other writer of the file (updateConfig): `token` is replaced; `apiUrl`,
// `deviceName` and `pairedAt` keep their values when these are text (an empty text too) and
// otherwise become `defaultApiUrl`, "Vantorel Strap" and the current time in isoNow form;
// every other member is kept. A file that is missing or unreadable counts as an empty
// configuration; the bytes of an unreadable one are kept beside it under the lock, whoever
// owns it (updateConfigKeepingUnusable), and their new name is returned; otherwise nullopt.
// `token` is stored
// exactly as given: the caller trims it and refuses an empty one. Waits up to
// kTokenSaveLockWait for the lock; never skips the save. Throws std::system_error when the
// lock was not had in time, the unreadable file could not be kept, or the write failed; its
// what() is the reason shown to the user; the old file is then untouched and no kept name is
// left behind.
std::optional<std::filesystem::path> storePairedToken(const std::filesystem::path& configFile,
                                                      const std::string& token,
                                                      const std::string& defaultApiUrl);

}  // namespace vantorel
