// The one way config.json's writers report a failed step: the step, the path, the error.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace vantorel {

// Throws std::system_error for `what` on `path`, with `error` (errno by default).
[[noreturn]] inline void failStep(const std::string& what, const std::filesystem::path& path,
                                  int error = errno) {
  throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

}  // namespace vantorel
