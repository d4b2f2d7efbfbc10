// Linux desktops: a system tray or a panel, and the helper by the name it was started by.
#include "base/desktop_words.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace vantorel {
namespace {

// `word` for sh: as it is when it holds only characters that sh takes literally, else in
// single quotes with each ' written as '\''.
std::string shellWord(const std::string& word) {
  const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:@%").find(c) != std::string_view::npos;
  });
  if (plain) return word;
  std::string out = "'";
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

const char* iconPlace() { return "the system tray or panel"; }
const char* notificationSettingsPlace() { return "the desktop's notification settings"; }

std::string oneShotCommand(const std::string& program) {
  // Started by its name on PATH (a desktop launcher does), that name finds it again.
  return shellWord(program.empty() ? "vantorel-helper" : program) + " --sync-once";
}

}  // namespace vantorel
