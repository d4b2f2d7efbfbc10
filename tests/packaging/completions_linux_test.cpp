// The shell completions as each shell loads them from the files that are installed: the
// options they offer, and nothing once an option is given (the helper takes one at most).
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

const std::string kDir = VANTOREL_COMPLETIONS_DIR;

// Runs `script` in `shell` (found on PATH) with $DIR the completions folder, in an empty home
// so that no configuration of the user's takes part.
test::ProcessResult runShell(const std::string& shell, const std::vector<std::string>& flags,
                             const std::string& script) {
  const test::TempDir home;
  std::vector<std::string> argv = {"/usr/bin/env", shell};
  argv.insert(argv.end(), flags.begin(), flags.end());
  argv.insert(argv.end(), {"-c", script});
  return test::runProcess(argv, {{"HOME", home.path().string()}, {"DIR", kDir}},
                          std::chrono::seconds(20));
}

TEST(Completions, EachShellOffersTheOptionsAndNothingAfterOne) {
  const struct {
    const char* shell;
    std::vector<std::string> flags;
    std::string script;
  } cases[] = {
      {"bash",
       {"--norc", "--noprofile"},
       R"(source "$DIR/vantorel-helper.bash" || exit 9
          complete -p vantorel-helper >/dev/null || exit 8
          ask() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _vantorel_helper
                  [ "${#COMPREPLY[@]}" -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort; }
          ask vantorel-helper --s; echo '|'; ask vantorel-helper --status '')"},
      {"fish",
       {"--no-config"},
       R"(source "$DIR/vantorel-helper.fish"; or exit 9
          complete -C 'vantorel-helper --s' | cut -f1 | sort; echo '|'
          complete -C 'vantorel-helper --status -')"},
  };
  for (const auto& c : cases) {
    const test::ProcessResult result = runShell(c.shell, c.flags, c.script);
    EXPECT_EQ(result.exitCode, 0) << c.shell << ": " << result.err;
    EXPECT_EQ(result.out, "--set-token\n--status\n--sync-once\n|\n") << c.shell;
    EXPECT_EQ(result.err, "") << c.shell;
  }
}

// zsh finds a completion function through fpath; compinit registers it for the command that
// its #compdef line names.
TEST(Completions, ZshRegistersTheFunctionForTheCommand) {
  const test::ProcessResult result = runShell("zsh", {"-f"}, R"(
      fpath=("$DIR" $fpath); autoload -Uz compinit; compinit -u -D
      print -r -- "$_comps[vantorel-helper]"
      autoload -Uz +X _vantorel-helper && whence -w _vantorel-helper)");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "_vantorel-helper\n_vantorel-helper: function\n");
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace vantorel
