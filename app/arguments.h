// The command line: the flags the helper knows, their precedence, and how an argument is matched.
#pragma once

#include <optional>

namespace vantorel {

namespace flag {
inline constexpr const char* kSyncOnce = "--sync-once";
inline constexpr const char* kSetToken = "--set-token";
inline constexpr const char* kStatus = "--status";
inline constexpr const char* kPrintPayload = "--print-payload";
inline constexpr const char* kLoginItem = "--login-item";
inline constexpr const char* kVersion = "--version";
inline constexpr const char* kHelp = "--help";
}  // namespace flag

// What one run of the program does. Every mode but kTrayApp runs once and exits.
enum class Mode {
  kSyncOnce,
  kSetToken,
  kStatus,
  kPrintPayload,
  kLoginItem,
  kVersion,
  kHelp,
  kTrayApp
};

// The mode that the command line chooses: that of the strongest flag present, or kTrayApp
// when none is. Strongest first: --sync-once, --set-token, --status, --print-payload,
// --login-item, --version, --help.
// A flag is present when an element of argv is exactly that flag (whole argument,
// case-sensitive, argv[0] included).
Mode chooseMode(int argc, const char* const* argv);

// True when an element of argv is exactly `argument` (argv[0] included).
bool hasArgument(int argc, const char* const* argv, const char* argument);

// What --login-item is asked to do with the app's login item: the argument right after the
// first --login-item, "register", "unregister" or "status". None when that argument is
// missing or another word.
enum class LoginItemAction { kRegister, kUnregister, kStatus };
std::optional<LoginItemAction> loginItemAction(int argc, const char* const* argv);

}  // namespace vantorel
