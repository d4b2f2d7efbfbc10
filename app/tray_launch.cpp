// The tray module found relative to the program, loaded, and its entry called.
#include "app/tray_launch.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/program_path.h"
#include "app/tray_module.h"
#include "menubar/desktop_words.h"

namespace vantorel {
namespace {

// Where the module may be, in this order: where it is installed relative to the program
// (VANTOREL_TRAY_MODULE_DIR, from the program's folder), and beside the program, as in a
// build tree.
std::vector<std::filesystem::path> moduleCandidates() {
  const auto program = programPath();
  if (!program) return {};
  const auto folder = program->parent_path();
  return {(folder / VANTOREL_TRAY_MODULE_DIR / VANTOREL_TRAY_MODULE).lexically_normal(),
          folder / VANTOREL_TRAY_MODULE};
}

int cannotStart(const std::string& reason, char** argv) {
  std::cerr << "Vantorel Helper cannot start its tray app: " << reason
            << ".\nSync from the command line or a timer with:\n  "
            << oneShotCommand(argv && argv[0] ? argv[0] : "") << "\n";
  return 1;
}

std::string loaderError() {
  const char* text = ::dlerror();
  return text ? text : "the system's loader gave no reason";
}

}  // namespace

int launchTrayApp(int argc, char** argv, const SyncSettings& settings) {
  const auto candidates = moduleCandidates();
  if (candidates.empty()) return cannotStart("the program's own path is unknown", argv);
  const std::filesystem::path* module = nullptr;
  for (const auto& candidate : candidates) {
    std::error_code error;
    if (std::filesystem::exists(candidate, error)) {
      module = &candidate;
      break;
    }
  }
  if (!module) {
    std::string reason = "it is not installed (no " + candidates.front().string() + ", nor " +
                         candidates.back().string() + ")";
    if (*VANTOREL_TRAY_INSTALL_HINT) reason += "; " + std::string(VANTOREL_TRAY_INSTALL_HINT);
    return cannotStart(reason, argv);
  }
  // Never closed: the tray app runs until the process ends.
  void* handle = ::dlopen(module->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return cannotStart(loaderError(), argv);
  const auto entry = reinterpret_cast<TrayEntry>(::dlsym(handle, kTrayEntryName));
  if (!entry) return cannotStart(loaderError(), argv);
  return entry(argc, argv, &settings);
}

}  // namespace vantorel
