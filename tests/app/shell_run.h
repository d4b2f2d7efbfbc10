// Runs the built helper behind shell redirections, for standard streams that are files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace vantorel::test {

// Runs the helper with `args` through /bin/sh with `redirections` applied to it (shell
// syntax such as `<"$INPUT" 2>>"$ERR"`; the variables come from `environment`, which the
// helper sees as well). Standard output and error that are not redirected are collected.
ProcessResult runHelperRedirected(const std::vector<std::string>& args,
                                  const std::string& redirections,
                                  const std::map<std::string, std::string>& environment);

}  // namespace vantorel::test
