// The sync token from standard input: its first line, hidden while it is typed at a terminal.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

namespace vantorel {

// The first line of the input on `fd`, without its line break (all of the input when it has
// none; empty when there is none). What follows that line is not looked at. Nothing when the
// line is longer than `limit` bytes: then at most `limit` + 1 bytes have been read.
//
// When `fd` is a terminal, the terminal's echo is turned off first and `prompt` is written
// to `promptStream`, so that what is typed or pasted never shows; the line break still
// does. The terminal's settings are put back before this returns or throws, and also before
// a signal ends or stops the process meanwhile (Ctrl-C, Ctrl-Z, SIGTERM, a hang-up); after
// a stop the input is hidden again when the process continues.
//
// Throws std::system_error when reading fails. Not thread-safe: signal handlers are
// installed for the length of the call.
std::optional<std::string> readFirstLine(int fd, std::size_t limit, const std::string& prompt,
                                         std::ostream& promptStream);

}  // namespace vantorel
