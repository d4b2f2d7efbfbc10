// Whether a file that the program loads is the user's own: who owns it and who can write it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantorel {

// Why `file` is not trusted as the user's own, or nullopt when it is. It is when the file
// and every folder from it up to the root are owned by root or by this process's
// effective user, and none of them can be written by its group or by others, as OpenSSH
// demands of a key file. One exception: a folder with the sticky bit (such as /tmp) may be
// writable by everyone, as long as root or the user owns it, because there nobody may
// rename or remove an entry that is not theirs, and the entry below it on the way to the
// file is judged by the same rule. Symbolic links are followed: the file that they lead
// to is judged with its folders, and so are the link's owner and its folders, which decide
// who could replace the link. The reason names the path at fault, such as
// "/tmp/x is owned by uid 4242" or "/srv/bin can be written by others".
std::optional<std::string> untrustedReason(const std::filesystem::path& file);

}  // namespace vantorel
