// One rule for a sync token, four callers: the token dialog, --set-token, --status and the
// sync itself accept and refuse exactly the same texts.
#include <gtest/gtest.h>

#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_ui.h"
#include "tests/support/sync_sandbox.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tray/app_delegate.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

// What each caller made of one text: true where it took it as a token.
struct Verdicts {
  bool dialog, setToken, status, sync;
};

class TokenRule : public ::testing::Test {
 protected:
  std::string storedToken() const {
    const auto config = readConfig(sandbox_.configFile());
    return config ? config->value("token", "") : "";
  }

  // What each caller made of `text`, which the dialog and --set-token get as `entered`.
  Verdicts judge(const std::string& text, const std::string& entered) {
    Verdicts verdicts{};
    // The dialog: pasted and saved.
    sandbox_.configure(server_.baseUrl(), "vth_before");
    {
      test::FakeUi ui;
      AppDelegate delegate(ui, sandbox_.settings(),
                           [](const SyncSettings&) { return SyncResult{}; });
      delegate.launch();
      ui.runAll();
      ui.responses.push_back({0, entered});
      ui.choose("Configure Sync Token\u2026");
      ui.runAll();
      verdicts.dialog = storedToken() == text;
    }
    // --set-token: the first line of standard input.
    sandbox_.configure(server_.baseUrl(), "vth_before");
    const bool endsLine = !entered.empty() && entered.back() == '\n';
    test::writeFile(sandbox_.home / "input", endsLine ? entered : entered + "\n");
    const auto set = test::runHelperRedirected(
        {"--set-token"}, "<\"$INPUT\"",
        {{"HOME", sandbox_.home.path().string()}, {"INPUT", (sandbox_.home / "input").string()}});
    verdicts.setToken = set.exitCode == 0 && storedToken() == text;
    // --status and the sync: the token as stored.
    sandbox_.configure(server_.baseUrl(), text);
    const auto status = test::runProcess({test::helperBinary(), "--status"},
                                         {{"HOME", sandbox_.home.path().string()},
                                          {"VANTOREL_LOCAL_DB_PATH", sandbox_.db.path().string()}},
                                         20s);
    verdicts.status = status.out.find("Token: configured\n") != std::string::npos;
    verdicts.sync = test::SyncSandbox::failure(sandbox_.settings()) == "(succeeded)";
    return verdicts;
  }

  test::IngestTestServer server_;
  test::SyncSandbox sandbox_;
};

// `count` copies of U+00E9, two bytes each in UTF-8 but one character.
std::string multiByte(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\u00e9";
  return text;
}

TEST_F(TokenRule, EveryCallerAcceptsAndRefusesTheSameTexts) {
  const std::string longest = "vth_" + std::string(4092, 'x');
  const struct {
    const char* name;
    std::string text;
    bool token;
    // Typed or pasted around the text; the dialog and --set-token store it without them.
    std::string before = "", after = "";
  } cases[] = {
      {"a plain token", "vth_plain_token_1", true},
      {"non-ASCII text", "vth_caf\u00e9_\u2603", true},
      {"empty", "", false},
      {"an inner tab", "vth_tab\tinside", false},
      {"an escape sequence", "vth_esc\x1b[2Jinside", false},
      {"a C1 control", "vth_c1\u0085inside", false},
      {"4096 bytes", longest, true},
      {"4097 bytes", longest + "x", false},
      // The limit holds for the token, not for what was pasted around it.
      {"4096 bytes and CR LF", longest, true, "", "\r\n"},
      {"4096 bytes after a space", longest, true, " "},
      {"4096 bytes and trailing spaces", longest, true, "", "   "},
      {"4096 bytes in two-byte characters and CR LF", "vth_" + multiByte(2046), true, "", "\r\n"},
      {"4097 bytes and CR LF", longest + "x", false, "", "\r\n"},
  };
  for (const auto& c : cases) {
    const Verdicts verdicts = judge(c.text, c.before + c.text + c.after);
    EXPECT_EQ(verdicts.dialog, c.token) << c.name << ": the dialog";
    EXPECT_EQ(verdicts.setToken, c.token) << c.name << ": --set-token";
    EXPECT_EQ(verdicts.status, c.token) << c.name << ": --status";
    EXPECT_EQ(verdicts.sync, c.token) << c.name << ": the sync";
  }
}

}  // namespace
}  // namespace vantorel
