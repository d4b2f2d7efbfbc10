// Keeping the bytes of an unusable config.json under a name of their own while a write
// replaces it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace vantorel {

// The bytes of a file that is there but cannot be used, kept under a name of their own while
// the write that replaces the file finishes. Until keep() the name is given up again when the
// object goes, and the file is back where it was: a save that fails, and is retried on a full
// disk, leaves no growing list of copies behind.
//
// The user's own file gets a second name (a hard link): nothing is copied, and the old file
// is replaced in one rename as every write does. A link to another user's file is refused
// where fs.protected_hardlinks is set, and the user could not change its mode anyway, but
// renaming it in the user's own folder works; so is any file that cannot be linked. Its bytes
// are renamed aside, onto a name reserved with O_EXCL so that an earlier kept file is never
// replaced, just before the new file takes its place. That is safer than a copy by content,
// which needs the file to be readable and as much free space again, and safer than
// replacing it, which would lose bytes that someone may still need (root's, say). For a
// moment there is then no config.json, but readers cannot tell that from the unusable file:
// both read as no configuration, and writers wait for the lock.
class KeptAside {
 public:
  explicit KeptAside(const std::filesystem::path& file);
  KeptAside(const KeptAside&) = delete;
  KeptAside& operator=(const KeptAside&) = delete;
  ~KeptAside() { undo(); }

  // Right before the new file is renamed into place.
  void beforeReplace();

  // The write is done: the kept name stays. Returns it, or nullopt when nothing was kept.
  std::optional<std::filesystem::path> keep();

 private:
  enum class How { kNothing, kLinked, kReserved, kMoved };

  void take(const std::string& name, How how);

  // Gives up the kept name: the old file never left its own.
  void undo() noexcept;

  std::filesystem::path file_;
  std::filesystem::path kept_;
  mode_t mode_ = 0600;
  How how_ = How::kNothing;
};

}  // namespace vantorel
