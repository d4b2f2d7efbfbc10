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
    {flag::kLoginItem,    Mode::kLoginItem},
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

std::optional<LoginItemAction> loginItemAction(int argc, const char* const* argv) {
  constexpr struct {
    const char* word;
    LoginItemAction action;
  } kActions[] = {{"register", LoginItemAction::kRegister},
                  {"unregister", LoginItemAction::kUnregister},
                  {"status", LoginItemAction::kStatus}};
  for (int i = 0; i + 1 < argc; ++i) {
    if (argv[i] == nullptr || std::strcmp(argv[i], flag::kLoginItem) != 0) continue;
    const char* word = argv[i + 1];
    for (const auto& entry : kActions) {
      if (word != nullptr && std::strcmp(word, entry.word) == 0) return entry.action;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vantorel
