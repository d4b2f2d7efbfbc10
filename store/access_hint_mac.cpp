// The refused-read hint on macOS: the recorder's container is behind the user's privacy
// choice, which System Settings keeps and tccutil resets. The choice belongs to the
// process that macOS holds responsible for the read: the app when Finder, the login item or
// the LaunchAgent started it, but the terminal app for a run typed in a terminal, and
// nobody who can be asked over SSH.
#include "store/access_hint.h"

#include <string>

#include "config/build_info.h"
#include "config/environment.h"

namespace vantorel {
namespace {

const char* const kPane = "System Settings \u203A Privacy & Security \u203A Full Disk Access";

// The terminal app's name as the user sees it, from the TERM_PROGRAM that it sets.
std::string terminalName(const std::string& program) {
  if (program == "Apple_Terminal") return "Terminal";
  if (program == "iTerm.app") return "iTerm";
  return program;
}

std::string appHint() {
  return std::string("Allow Vantorel Helper in ") + kPane +
         " (on macOS 14 and later, App Data if it is listed there), or have macOS ask again "
         "with: tccutil reset SystemPolicyAppData " +
         build::kHelperBundleId + ". Then sync again.";
}

std::string terminalHint(const std::string& terminal) {
  return "Typed in " + terminal + ", the sync reads with " + terminal +
         "'s permission, not Vantorel Helper's: allow " + terminal + " in " + kPane +
         ", or sync from the menu-bar app or its LaunchAgent (install-sync-agent), which "
         "macOS asks for Vantorel Helper itself. Then sync again.";
}

std::string sshHint() {
  return std::string(
             "Over SSH macOS has nobody to ask and refuses the read: sync from the menu-bar "
             "app or its LaunchAgent (install-sync-agent) at the Mac, once Vantorel Helper "
             "is allowed in ") +
         kPane + ".";
}

// The hint for the way this process was started, which its environment tells: sshd sets
// SSH_CONNECTION, the terminal apps TERM_PROGRAM, and Finder and launchd neither.
std::string hintForThisProcess() {
  // An empty value says nothing of where the process came from.
  const auto set = [](const char* name) {
    const auto value = environmentValue(name);
    return value && !value->empty() ? value : std::nullopt;
  };
  if (set("SSH_CONNECTION") || set("SSH_TTY")) return sshHint();
  if (const auto program = set("TERM_PROGRAM")) return terminalHint(terminalName(*program));
  return appHint();
}

}  // namespace

const char* accessRefusedHint() {
  static const std::string hint = hintForThisProcess();
  return hint.c_str();
}

}  // namespace vantorel
