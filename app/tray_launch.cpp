// The tray module found where this program's installation put it, checked, loaded, and its
// entry called.
#include "app/tray_launch.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "app/program_path.h"
#include "app/shared_object.h"
#include "base/desktop_words.h"
#include "base/file_descriptor.h"
#include "base/file_trust.h"
#include "config/build_info.h"
#include "tray/qt/tray_module.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// The one place that the module may be for the program at `program`. Never a folder that
// only lies near the program: a copy in /tmp/build would otherwise load whatever someone
// else put in /tmp/lib. Where the module's folder is relative (an app bundle, which moves
// as a whole), it is taken from the program's folder; otherwise the installed program loads
// the installed module, and any other copy (a build tree) only the one beside it.
fs::path moduleLocation(const fs::path& program) {
  const fs::path folder = program.parent_path();
  const fs::path installed = VANTOREL_TRAY_MODULE_DIR;
  if (installed.is_relative())
    return (folder / installed / VANTOREL_TRAY_MODULE).lexically_normal();
  std::error_code error;
  const fs::path installedProgramDir = fs::weakly_canonical(VANTOREL_TRAY_PROGRAM_DIR, error);
  if (!error && folder == installedProgramDir) return installed / VANTOREL_TRAY_MODULE;
  return folder / VANTOREL_TRAY_MODULE;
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

// Why `module` must not be handed to the loader, or nullopt. Its code would run as this
// user, so it is the user's own or root's (untrustedReason), and it is whole: the loader
// maps a file cut short and the process dies of SIGBUS when it reaches the missing part.
std::optional<std::string> refusal(const fs::path& module) {
  if (auto reason = untrustedReason(module)) {
    return module.string() + " is unsafe to load: " + *reason +
           " (the module and every folder above it must belong to you or to root, and no one "
           "else may write them)";
  }
  const FileDescriptor file(::open(module.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return module.string() + " cannot be opened: " + std::strerror(errno);
  if (auto fault = sharedObjectFault(file.get())) {
    return module.string() + " is not a complete shared object: " + *fault;
  }
  return std::nullopt;
}

// Why the loaded module is not this build's, or nullopt.
std::optional<std::string> stampMismatch(void* handle, const fs::path& module) {
  const auto stamp = static_cast<const char* const*>(::dlsym(handle, kTrayStampName));
  if (!stamp || !*stamp) return module.string() + " carries no build stamp: it is of another build";
  if (std::strcmp(*stamp, build::kBuildStamp) == 0) return std::nullopt;
  return module.string() + " is of another build (" + *stamp + "; this program is " +
         build::kBuildStamp + ")";
}

}  // namespace

int launchTrayApp(int argc, char** argv, const SyncSettings& settings) {
  const auto program = programPath();
  if (!program) return cannotStart("the program's own path is unknown", argv);
  const fs::path module = moduleLocation(*program);
  std::error_code error;
  if (!fs::exists(fs::symlink_status(module, error))) {
    std::string reason = "it is not installed (no " + module.string() + ")";
    if (*VANTOREL_TRAY_INSTALL_HINT) reason += "; " + std::string(VANTOREL_TRAY_INSTALL_HINT);
    return cannotStart(reason, argv);
  }
  if (auto reason = refusal(module)) return cannotStart(*reason, argv);
  // Never closed: the tray app runs until the process ends.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return cannotStart(loaderError(), argv);
  if (auto reason = stampMismatch(handle, module)) return cannotStart(*reason, argv);
  const auto entry = reinterpret_cast<TrayEntry>(::dlsym(handle, kTrayEntryName));
  if (!entry) return cannotStart(loaderError(), argv);
  return entry(argc, argv, &settings);
}

}  // namespace vantorel
