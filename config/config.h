// config.json: the one file that holds all lasting state (token, API URL, last sync).
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vantorel {

// The configuration dictionary: the whole top-level JSON object of config.json.
using ConfigDictionary = nlohmann::json;

// The largest config.json that is read: 4 MiB. A real one holds a handful of short members,
// well under a kilobyte, so anything larger is damaged or not ours; reading it whole would
// only cost time and memory.
inline constexpr std::size_t kMaxConfigBytes = 4 * 1024 * 1024;

// How long writeConfig waits for another writer to finish before it gives up.
inline constexpr std::chrono::milliseconds kConfigLockWait{10000};

// `home`/.config/vantorel/config.json. No side effects; the file need not exist.
std::filesystem::path configFileURL(const std::string& home);

// config.lock beside `file`: the lock file that the writers of `file` take turns on.
std::filesystem::path configLockFile(const std::filesystem::path& file);

// The whole top-level object of the file at `file` (symbolic links followed). nullopt when
// the file is missing or unreadable, is not a regular file (a FIFO, a device, a directory),
// is larger than kMaxConfigBytes, is not valid JSON (or nests too deeply), or its top level
// is not an object. Numbers that nlohmann::json cannot hold are kept as written
// (parseKeepingNumbers), so that a write gives them back unchanged. Takes no lock and never
// blocks: a read during a write sees the old file or the new one. Never throws.
std::optional<ConfigDictionary> readConfig(const std::filesystem::path& file);

// What readConfig reads, and why it read nothing.
struct ConfigReading {
  std::optional<ConfigDictionary> dictionary;  // as readConfig returns it
  // Why a file that is there could not be used, as a clause such as "it is not valid JSON";
  // empty when it was read or is missing.
  std::string problem;
};

// readConfig, with the reason when a file that is there could not be used. Never throws.
ConfigReading readConfigExplained(const std::filesystem::path& file);

// Replaces the file at `file` with `dictionary`, pretty-printed with sorted keys. The
// directory is made 0700 and the file 0600. The new content is written to a fresh
// owner-only temporary file beside it, synced to the disk, and renamed over the old file,
// so readers see the old file or the new one, never a mixture. Terminating signals are held
// back on the calling thread while the temporary file exists. Takes the writers' lock and
// removes stale temporary files as updateConfig does, waiting at most kConfigLockWait for
// the lock. Throws std::system_error naming the failed step, or when the lock was not had in
// time, or when the text would be larger than kMaxConfigBytes; the old file is then
// untouched.
void writeConfig(const ConfigDictionary& dictionary, const std::filesystem::path& file);

// Given what readConfig returns for the file now, the dictionary to write in its place, or
// nullopt to leave the file as it is.
using ConfigChange =
    std::function<std::optional<ConfigDictionary>(std::optional<ConfigDictionary> current)>;

// One read-modify-write of the file at `file`: reads it, calls `change`, and writes what it
// returns as writeConfig does. The whole sequence is exclusive against every other
// updateConfig and writeConfig of the same file, in this process and in others: it holds an
// advisory lock on configLockFile(file) from before the read until after the rename, so no
// writer's update is lost to another's. Waits at most `lockWait` for the lock. `change` runs
// on the calling thread under the lock: it must be short and must not write the
// configuration itself. Temporary files that killed writers left beside `file` are removed
// under the same lock. Returns true when the file was written, false when `change` returned
// nullopt. Throws std::system_error when the lock was not had within `lockWait` or a step of
// the write failed (the old file is then untouched); an exception of `change` passes
// through with nothing written.
bool updateConfig(const std::filesystem::path& file, const ConfigChange& change,
                  std::chrono::milliseconds lockWait);

// What updateConfigKeepingUnusable did.
struct ConfigUpdate {
  bool written = false;  // as updateConfig returns it
  // Where the bytes of the file that the write replaced are kept, when that file was there but
  // could not be used; nullopt otherwise.
  std::optional<std::filesystem::path> kept;
};

// updateConfig for a writer that must not lose a file it cannot use. When `change` writes
// and the file is there but cannot be used (readConfigExplained gives a problem) and is a
// regular file (a link's target stays anyway, and a FIFO's or device's content is not
// stored), its bytes are first kept beside it as FILE.unreadable-<UTC time> ("-2", "-3" …
// added when the name is taken; an earlier kept file is never replaced), owner-only where
// the file is the user's own. A file of another user, or one that cannot be linked, keeps its
// bytes too, whether or not they can be read: it is renamed aside just before the new file
// takes its place. A write that fails leaves the old file where it was and no kept name
// behind. Throws as updateConfig does, and when no name could be made for the kept bytes.
ConfigUpdate updateConfigKeepingUnusable(const std::filesystem::path& file,
                                         const ConfigChange& change,
                                         std::chrono::milliseconds lockWait);

// Why a write could not replace the file at `file` now, as a clause such as "the directory D
// belongs to another user"; empty when nothing that can be seen without writing stands in
// its way (a full disk shows only at the write). Changes nothing; never throws.
std::string configWriteObstacle(const std::filesystem::path& file);

}  // namespace vantorel
