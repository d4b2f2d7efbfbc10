// The command line: the flags the helper knows and how an argument is matched.
#pragma once

namespace vantorel {

namespace flag {
inline constexpr const char* kSyncOnce = "--sync-once";
inline constexpr const char* kSetToken = "--set-token";
inline constexpr const char* kStatus = "--status";
inline constexpr const char* kPrintPayload = "--print-payload";
inline constexpr const char* kVersion = "--version";
inline constexpr const char* kHelp = "--help";
}  // namespace flag

// True when an element of argv is exactly `argument` (argv[0] included).
bool hasArgument(int argc, const char* const* argv, const char* argument);

}  // namespace vantorel
