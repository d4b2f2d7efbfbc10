// The helper started by /bin/sh, so that a test chooses what its standard streams are.
#include "tests/app/shell_run.h"

namespace vantorel::test {

ProcessResult runHelperRedirected(const std::vector<std::string>& args,
                                  const std::string& redirections,
                                  const std::map<std::string, std::string>& environment) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirections,
                                   helperBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, environment, std::chrono::seconds(30));
}

}  // namespace vantorel::test
