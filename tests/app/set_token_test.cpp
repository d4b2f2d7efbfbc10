// The built helper's --set-token: what it stores, what it refuses, and what it never shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/iso_time.h"
#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

#ifdef __linux__
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#endif

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::ProcessResult;

class SetToken : public ::testing::Test {
 protected:
  // The helper with `input` as a file on standard input, under the usual umask.
  ProcessResult run(const std::string& input, std::vector<std::string> args = {"--set-token"}) {
    test::writeFile(inputFile(), input);
    const mode_t previous = ::umask(022);
    ProcessResult result = test::runHelperRedirected(
        args, "<\"$INPUT\"", {{"HOME", home_.path().string()}, {"INPUT", inputFile().string()}});
    ::umask(previous);
    return result;
  }
  std::filesystem::path inputFile() const { return scratch_ / "input"; }
  std::filesystem::path configFile() const { return configFileURL(home_.path()); }
  ConfigDictionary config() const { return readConfig(configFile()).value_or(nullptr); }

  test::TempDir home_;
  test::TempDir scratch_;
};

TEST_F(SetToken, StoresTheTrimmedFirstLineWithPairingDetailsOwnerOnly) {
  const ProcessResult result = run(" \t\u00a0vth_e2e_first \r\nvth_second_line\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "Token saved.\n");
  EXPECT_EQ(result.err, "");  // no terminal, so no prompt
  const ConfigDictionary stored = config();
  EXPECT_EQ(stored["token"], "vth_e2e_first");
  EXPECT_EQ(stored["apiUrl"], "https://vantorel.example");
  EXPECT_EQ(stored["deviceName"], "Vantorel Strap");
  EXPECT_TRUE(parseIso(stored.value("pairedAt", ""))) << stored.dump();
  EXPECT_EQ(stored.size(), 4u);
  EXPECT_EQ(test::permissionBits(configFile()), 0600u);
  EXPECT_EQ(test::permissionBits(configFile().parent_path()), 0700u);
}

TEST_F(SetToken, ReplacesOnlyTheTokenAndStartsNoSync) {
  test::IngestTestServer server;
  const nlohmann::json lastSync = {{"at", "2024-03-09T08:00:00Z"}, {"inserted", {{"daily", 3}}}};
  writeConfig({{"token", "vth_old"},
               {"apiUrl", server.baseUrl()},
               {"deviceName", ""},
               {"pairedAt", "2024-01-01T00:00:00Z"},
               {"lastSync", lastSync},
               {"unknown", {1, 2}}},
              configFile());
  // Loosened by hand: the next write tightens both again.
  std::filesystem::permissions(configFile(), std::filesystem::perms(0644));
  std::filesystem::permissions(configFile().parent_path(), std::filesystem::perms(0755));

  const ProcessResult result = run("vth_new\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "Token saved.\n");
  EXPECT_EQ(config(), nlohmann::json({{"token", "vth_new"},
                                      {"apiUrl", server.baseUrl()},
                                      {"deviceName", ""},
                                      {"pairedAt", "2024-01-01T00:00:00Z"},
                                      {"lastSync", lastSync},
                                      {"unknown", {1, 2}}}));
  EXPECT_EQ(test::permissionBits(configFile()), 0600u);
  EXPECT_EQ(test::permissionBits(configFile().parent_path()), 0700u);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SetToken, PairingValuesThatAreNotTextGetTheDefaults) {
  writeConfig({{"apiUrl", 5}, {"deviceName", nullptr}, {"pairedAt", {{"at", 1}}}}, configFile());
  ASSERT_EQ(run("vth_x").exitCode, 0);  // no line break at all
  const ConfigDictionary stored = config();
  EXPECT_EQ(stored["token"], "vth_x");
  EXPECT_EQ(stored["apiUrl"], "https://vantorel.example");
  EXPECT_EQ(stored["deviceName"], "Vantorel Strap");
  EXPECT_TRUE(stored["pairedAt"].is_string());
}

TEST_F(SetToken, RefusesWhatIsNotATokenAndWritesNothing) {
  writeConfig({{"token", "vth_kept"}}, configFile());
  const std::string before = test::readFile(configFile());
  const struct {
    const char* name;
    std::string input;
    std::string reason;  // the start of what follows "Could not save the token: "
  } cases[] = {
      {"empty input", "", "standard input held no token"},
      {"white space only", " \t\r\n", "standard input held no token"},
      {"token on the second line", "\nvth_secret_second\n", "standard input held no token"},
      {"inner tab", "vth_secret\tpart\n", "the text contains control characters"},
      {"escape sequence", "vth_secret\x1b[2Jpart\n", "the text contains control characters"},
      {"C1 control", "vth_secret\u0085part\n", "the text contains control characters"},
      {"invalid UTF-8", "vth_secret\xff\xfepart\n", "the text contains control characters"},
  };
  for (const auto& c : cases) {
    const ProcessResult result = run(c.input);
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err.rfind("Could not save the token: " + c.reason, 0), 0u)
        << c.name << ": " << result.err;
    EXPECT_EQ(result.err.back(), '\n') << c.name;
    EXPECT_EQ(result.err.find("vth_secret"), std::string::npos) << c.name;
    EXPECT_EQ(test::readFile(configFile()), before) << c.name;
  }
}

// The helper with standard input on `input` (opened here, so that its offset afterwards
// tells how much the helper read) and, on Linux in a build without sanitizers (which reserve
// terabytes of address space), at most 256 MiB of address space.
test::ForkedResult runOnInput(int input, const std::string& home) {
  test::ExecArguments exec({test::helperBinary(), "--set-token"}, {{"HOME", home}});
  return test::runForked(
      [&](int out) {
        ::dup2(input, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const rlimit space{256u << 20, 256u << 20};
        ::setrlimit(RLIMIT_AS, &space);
#endif
        ::execve(exec.args()[0], exec.args(), exec.env());
        ::_exit(127);
      },
      20s);
}

TEST_F(SetToken, ALineLongerThanAFewKibIsRefusedWithoutReadingOn) {
  writeConfig({{"token", "vth_kept"}}, configFile());
  const std::string before = test::readFile(configFile());
  const std::string refusal =
      "Could not save the token: the first line of standard input is longer than 4096 bytes, so "
      "it is not a sync token. Copy the token again from https://vantorel.example/connect.\n";
  const struct {
    const char* name;
    std::string file;  // empty: /dev/zero
  } cases[] = {
      {"/dev/zero", ""},
      {"one line of 64 MiB", std::string(64u << 20, 'x')},
      {"a long first line, then a token", std::string(4097, 'x') + "\nvth_second\n"},
  };
  for (const auto& c : cases) {
    if (!c.file.empty()) test::writeFile(inputFile(), c.file);
    const int input = ::open(c.file.empty() ? "/dev/zero" : inputFile().c_str(), O_RDONLY);
    ASSERT_GE(input, 0) << c.name;
    const test::ForkedResult result = runOnInput(input, home_.path().string());
    const off_t consumed = ::lseek(input, 0, SEEK_CUR);
    ::close(input);
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_EQ(result.out, refusal) << c.name;
    if (!c.file.empty()) {
      EXPECT_LE(consumed, 8192) << c.name;
    }
    EXPECT_EQ(test::readFile(configFile()), before) << c.name;
  }
  // A line of exactly the limit is still read as a token.
  test::writeFile(inputFile(), "vth_" + std::string(4092, 'y') + "\n");
  const int input = ::open(inputFile().c_str(), O_RDONLY);
  EXPECT_EQ(runOnInput(input, home_.path().string()).exitStatus, 0);
  ::close(input);
  EXPECT_EQ(config()["token"], "vth_" + std::string(4092, 'y'));
}

TEST_F(SetToken, TheByteLimitHoldsForTheTrimmedToken) {
  writeConfig({{"token", "vth_kept"}}, configFile());
  const std::string before = test::readFile(configFile());
  const std::string longest = "vth_" + std::string(4092, 'y');
  const struct {
    const char* name;
    std::string input;
    bool saved;  // as `longest`; otherwise refused as too long
  } cases[] = {
      {"CR LF", longest + "\r\n", true},
      {"a leading space", " " + longest + "\n", true},
      {"trailing spaces", longest + "   \n", true},
      {"tabs, a no-break space and CR LF", "\t\u00a0" + longest + " \t\r\n", true},
      {"one byte more and CR LF", longest + "y\r\n", false},
  };
  for (const auto& c : cases) {
    const ProcessResult result = run(c.input);
    if (c.saved) {
      EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
      EXPECT_EQ(result.out, "Token saved.\n") << c.name;
      EXPECT_TRUE(config()["token"] == longest) << c.name;  // not printed: 4 KiB
      test::writeFile(configFile(), before);
    } else {
      EXPECT_EQ(result.exitCode, 1) << c.name;
      EXPECT_EQ(result.err,
                "Could not save the token: the first line of standard input is longer than "
                "4096 bytes, so it is not a sync token. Copy the token again from "
                "https://vantorel.example/connect.\n")
          << c.name;
      EXPECT_EQ(test::readFile(configFile()), before) << c.name;
    }
  }
}

TEST_F(SetToken, AFailedWriteGivesItsReason) {
  test::writeFile(configFile().parent_path(), "a file where the directory belongs");
  const ProcessResult result = run("vth_secret_unsaved\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  const std::string prefix = "Could not save the token: ";
  ASSERT_EQ(result.err.rfind(prefix, 0), 0u) << result.err;
  EXPECT_GT(result.err.size(), prefix.size() + 1);
  EXPECT_EQ(result.err.find("vth_secret_unsaved"), std::string::npos);
}

// The names of the kept copies beside the configuration file, sorted.
std::vector<std::filesystem::path> keptCopies(const std::filesystem::path& configFile) {
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(configFile.parent_path())) {
    if (entry.path().filename().string().rfind("config.json.unreadable-", 0) == 0)
      kept.push_back(entry.path());
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

TEST_F(SetToken, AnUnreadableFileIsKeptAsideAndStatusSaysWhy) {
  const struct {
    const char* name;
    std::string text;
    std::string reason;  // what --status says after the path
  } cases[] = {
      {"trailing comma", R"({"token":"old","apiUrl":"http://127.0.0.1:1","custom":1,})",
       "it is not valid JSON"},
      {"top-level array", R"([{"token":"old"}])", "its top level is not a JSON object"},
      {"binary", std::string("\x00\xff\xfe{\x01", 5), "it is not valid JSON"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(configFile().parent_path());
    test::writeFile(configFile(), c.text);
    ::chmod(configFile().c_str(), 0644);

    const ProcessResult status = run("", {"--status"});
    EXPECT_EQ(status.exitCode, 1) << c.name;
    EXPECT_NE(status.out.find("Configuration: " + configFile().string() +
                              " cannot be read: " + c.reason + "\n"),
              std::string::npos)
        << c.name << ": " << status.out;

    // Broken again within the same second: the second copy gets a name of its own.
    const ProcessResult saved = run("vth_new\n");
    EXPECT_EQ(saved.exitCode, 0) << c.name;
    EXPECT_EQ(saved.out, "Token saved.\n") << c.name;
    const auto kept = keptCopies(configFile());
    ASSERT_EQ(kept.size(), 1u) << c.name;
    EXPECT_EQ(saved.err, "The configuration file could not be read; it is kept as " +
                             kept[0].string() + ", and a new one holds the token.\n")
        << c.name;
    EXPECT_EQ(test::readFile(kept[0]), c.text) << c.name;
    EXPECT_EQ(test::permissionBits(kept[0]), 0600u) << c.name;
    EXPECT_EQ(config()["token"], "vth_new") << c.name;

    test::writeFile(configFile(), c.text);
    ASSERT_EQ(run("vth_newer\n").exitCode, 0) << c.name;
    const auto both = keptCopies(configFile());
    ASSERT_EQ(both.size(), 2u) << c.name;
    for (const auto& copy : both) EXPECT_EQ(test::readFile(copy), c.text) << c.name;
    EXPECT_EQ(config()["token"], "vth_newer") << c.name;
  }
}

// Another user's config.json in the user's own 0700 folder, as a save run as root leaves
// it. The helper runs as uid 4242 with a HOME that it owns; root owns the file, which the
// user can rename but not link (fs.protected_hardlinks), change the mode of, or always read.
TEST_F(SetToken, AnotherUsersFileNeverBlocksTheSaveAndStatusAdvisesWhatWorks) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const std::string setpriv = test::findProgram("setpriv");
  if (setpriv.empty()) GTEST_SKIP() << "setpriv, which runs the helper as uid 4242, is missing";
  constexpr uid_t kUser = 4242;
  const auto asUser = [&](const std::string& input, const std::string& mode) {
    test::writeFile(inputFile(), input);
    return test::runProcess(
        {"/bin/sh", "-c",
         "exec \"$0\" --reuid=4242 --regid=4242 --clear-groups \"$1\" \"$2\" <\"$3\"", setpriv,
         test::helperBinary(), mode, inputFile().string()},
        {{"HOME", home_.path().string()}, {"LC_ALL", "C.UTF-8"}});
  };
  const struct {
    const char* name;
    std::string text;
    mode_t mode;
    std::string reason;  // what --status says after the path; empty when it reads
  } cases[] = {
      {"unreadable", R"({"token":"vth_root"})", 0600, "it cannot be opened: Permission denied"},
      {"readable, not JSON", R"({"token":"vth_root",)", 0644, "it is not valid JSON"},
      {"readable JSON", R"({"deviceName":"root's"})", 0644, ""},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(home_.path() / ".config");
    test::writeFile(configFile(), c.text);
    for (const auto& path : {home_.path(), home_.path() / ".config", configFile().parent_path()})
      ASSERT_EQ(::chown(path.c_str(), kUser, kUser), 0) << path;
    ::chmod(configFile().parent_path().c_str(), 0700);
    ::chmod(configFile().c_str(), c.mode);

    const ProcessResult status = asUser("", "--status");
    const std::string configLine =
        "Configuration: " + configFile().string() + " cannot be read: " + c.reason + "\n";
    EXPECT_EQ(status.out.find(configLine) != std::string::npos, !c.reason.empty())
        << c.name << ": " << status.out;
    if (!c.reason.empty()) {
      // The advice holds: the save below follows it and works.
      EXPECT_NE(status.out.find("Token: not configured (store one with vantorel-helper "
                                "--set-token)\n"),
                std::string::npos)
          << c.name << ": " << status.out;
    }

    const ProcessResult saved = asUser("vth_new\n", "--set-token");
    EXPECT_EQ(saved.exitCode, 0) << c.name << ": " << saved.err;
    EXPECT_EQ(saved.out, "Token saved.\n") << c.name;
    EXPECT_EQ(config()["token"], "vth_new") << c.name;
    struct stat written {};
    ASSERT_EQ(::stat(configFile().c_str(), &written), 0);
    EXPECT_EQ(written.st_uid, kUser) << c.name;
    EXPECT_EQ(written.st_mode & 07777, 0600u) << c.name;
    const auto kept = keptCopies(configFile());
    if (c.reason.empty()) {
      EXPECT_EQ(kept.size(), 0u) << c.name;
      EXPECT_EQ(saved.err, "") << c.name;
      continue;
    }
    // Renamed aside whole: root's bytes, owner and mode, which the user could not change.
    ASSERT_EQ(kept.size(), 1u) << c.name;
    EXPECT_EQ(saved.err, "The configuration file could not be read; it is kept as " +
                             kept[0].string() + ", and a new one holds the token.\n")
        << c.name;
    EXPECT_EQ(test::readFile(kept[0]), c.text) << c.name;
    struct stat aside {};
    ASSERT_EQ(::stat(kept[0].c_str(), &aside), 0);
    EXPECT_EQ(aside.st_uid, 0u) << c.name;
    EXPECT_EQ(aside.st_mode & 07777, c.mode) << c.name;
    EXPECT_NE(asUser("", "--status").out.find("Token: configured\n"), std::string::npos) << c.name;
  }
}

TEST_F(SetToken, OnlyTheExactArgumentSelectsIt) {
  ASSERT_EQ(run("vth_a\n", {"first", "--set-token", "last"}).exitCode, 0);
  std::filesystem::remove(configFile());
  // Anything else starts the tray app, which here (no display) explains and exits.
  for (const char* arg : {"--set-token=vth_a", "-set-token", "--SET-TOKEN", "--set-token "}) {
    const ProcessResult result = run("vth_a\n", {arg});
    EXPECT_EQ(result.exitCode, 1) << arg;
    EXPECT_EQ(result.out, "") << arg;
    EXPECT_EQ(result.err.find("Could not save"), std::string::npos) << arg;
    EXPECT_FALSE(std::filesystem::exists(configFile())) << arg;
  }
}

#ifdef __linux__
// Linux only: the helper on a pseudo-terminal of its own, as when a user types at a shell.
// The test keeps the terminal's slave side open, so it can read the settings the helper
// leaves behind.
class Terminal {
 public:
  Terminal(const std::vector<std::string>& args, const std::string& home) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    test::ExecArguments exec(args, {{"HOME", home}});
    pid_ = ::fork();
    if (pid_ == 0) {
      const rlimit noCore{0, 0};  // SIGQUIT would dump core
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) ::dup2(slave_, fd);
      ::close(master_);
      ::execve(exec.args()[0], exec.args(), exec.env());
      ::_exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Reads what the helper shows until `text` has appeared; false after 10 seconds.
  bool waitFor(const std::string& text) {
    for (const auto until = std::chrono::steady_clock::now() + 10s;
         output_.find(text) == std::string::npos;) {
      if (std::chrono::steady_clock::now() > until) return false;
      readSome(100);
    }
    return true;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  bool echoing() const {
    termios settings{};
    ::tcgetattr(slave_, &settings);
    return (settings.c_lflag & ECHO) != 0;
  }
  // The wait status once the helper has ended, reading its output meanwhile; nullopt after
  // 10 seconds.
  std::optional<int> waitForEnd() {
    for (const auto until = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < until;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        while (readSome(0)) {
        }
        return status;
      }
      readSome(50);
    }
    return std::nullopt;
  }
  const std::string& output() const { return output_; }

 private:
  bool readSome(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0 || !(fd.revents & POLLIN)) return false;
    char buffer[1024];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string output_;
};

constexpr const char* kPromptEnd = "(it is not shown): ";

TEST_F(SetToken, AtATerminalThePromptHidesTheTokenAndEchoComesBack) {
  Terminal terminal({test::helperBinary(), "--set-token"}, home_.path().string());
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitFor(kPromptEnd)) << terminal.output();
  EXPECT_NE(terminal.output().find("https://vantorel.example/connect"), std::string::npos);
  EXPECT_FALSE(terminal.echoing());
  terminal.type("vth_typed_secret\n");
  const auto status = terminal.waitForEnd();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << terminal.output();
  EXPECT_NE(terminal.output().find("Token saved."), std::string::npos) << terminal.output();
  EXPECT_EQ(terminal.output().find("vth_typed_secret"), std::string::npos) << terminal.output();
  EXPECT_TRUE(terminal.echoing());
  EXPECT_EQ(config()["token"], "vth_typed_secret");
}

TEST_F(SetToken, ASignalAtThePromptPutsTheTerminalBack) {
  const struct {
    const char* name;
    int signal;
    bool fromKeyboard;  // typed as Ctrl-C, or sent with kill()
  } cases[] = {
      {"Ctrl-C", SIGINT, true},
      {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},
      {"SIGQUIT", SIGQUIT, false},
  };
  for (const auto& c : cases) {
    Terminal terminal({test::helperBinary(), "--set-token"}, home_.path().string());
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor(kPromptEnd)) << c.name << ": " << terminal.output();
    ASSERT_FALSE(terminal.echoing()) << c.name;
    terminal.type("vth_half_typed");
    if (c.fromKeyboard) {
      terminal.type("\x03");
    } else {
      ::kill(terminal.pid(), c.signal);
    }
    const auto status = terminal.waitForEnd();
    ASSERT_TRUE(status) << c.name;
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << c.name;
    EXPECT_TRUE(terminal.echoing()) << c.name;
    EXPECT_EQ(terminal.output().find("vth_half_typed"), std::string::npos) << c.name;
    EXPECT_FALSE(std::filesystem::exists(configFile())) << c.name;
  }
}
#endif

}  // namespace
}  // namespace vantorel
