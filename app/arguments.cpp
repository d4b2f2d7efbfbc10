// Matching the command line's arguments, and the one table of the flags' precedence.
#include "app/arguments.h"

#include <cstring>

namespace vantorel {
namespace {

struct FlagMode {
  const char* flag;
  Mode mode;
};

// Strongest first: when several flags are given, the first one here that is present wins.
// clang-format off
constexpr FlagMode kFlagsByPrecedence[] = {
    {flag::kSyncOnce,     Mode::kSyncOnce},
    {flag::kSetToken,     Mode::kSetToken},
    {flag::kStatus,       Mode::kStatus},
    {flag::kPrintPayload, Mode::kPrintPayload},
    {flag::kVersion,      Mode::kVersion},
    {flag::kHelp,         Mode::kHelp},
};
// clang-format on

}  // namespace

Mode chooseMode(int argc, const char* const* argv) {
  for (const FlagMode& entry : kFlagsByPrecedence) {
    if (hasArgument(argc, argv, entry.flag)) return entry.mode;
  }
  return Mode::kTrayApp;
}

bool hasArgument(int argc, const char* const* argv, const char* argument) {
  for (int i = 0; i < argc; ++i) {
    if (argv[i] != nullptr && std::strcmp(argv[i], argument) == 0) return true;
  }
  return false;
}

}  // namespace vantorel
