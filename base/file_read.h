// Reading files into memory, with a read error as an answer rather than an exception.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vantorel {

// Up to `limit` bytes from the descriptor `fd`, from its current position; nullopt on a read
// error (errno tells which). Interrupted reads are taken up again.
std::optional<std::string> readAtMost(int fd, std::size_t limit);

// The first `limit` bytes of the regular file at `path`, or all of it when it is shorter;
// ask for one byte more than wanted to tell a file that is too large. nullopt when nothing
// can be opened there, it is not a regular file (a FIFO is refused without waiting for a
// writer), or a read fails: a disk's EIO, or a file such as /proc/self/mem whose size says
// nothing of what it lets be read.
std::optional<std::string> readFileStart(const std::filesystem::path& path, std::size_t limit);

}  // namespace vantorel
