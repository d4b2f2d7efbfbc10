// The token dialog with the fake layer: what is stored, what is refused, what follows.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "base/iso_time.h"
#include "config/config.h"
#include "tests/support/fake_ui.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tray/app_delegate.h"

namespace vantorel {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class TokenDialog : public ::testing::Test {
 protected:
  TokenDialog()
      : delegate_(ui_, settings(), [this](const SyncSettings&) {
          ++runs_;
          return SyncResult{};
        }) {
    delegate_.launch();
    ui_.runAll();
    runs_ = 0;
  }
  SyncSettings settings() const {
    SyncSettings s;
    s.configFile = configFileURL(home_.path());
    s.defaultApiUrl = "https://vantorel.example";
    return s;
  }
  std::filesystem::path configFile() const { return configFileURL(home_.path()); }
  // Opens the dialog, answers it with `button` and `text`, and runs what it started.
  void answer(int button, const std::string& text) {
    ui_.responses.push_back({button, text});
    ui_.choose("Configure Sync Token\u2026");
    ui_.runAll();
  }

  test::TempDir home_;
  test::FakeUi ui_;
  int runs_ = 0;
  AppDelegate delegate_;
};

TEST_F(TokenDialog, ShowsAnEmptyMaskedFieldWithSaveAndCancel) {
  writeConfig({{"token", "vth_stored_secret"}}, configFile());
  answer(1, "");
  ASSERT_EQ(ui_.alerts.size(), 1u);
  const AlertSpec& dialog = ui_.alerts[0];
  EXPECT_EQ(dialog.message, "Connect Vantorel Helper");
  EXPECT_EQ(dialog.informativeText,
            "Paste the Helper sync token from https://vantorel.example/connect.\n"
            "It only writes your own summaries to your own account.");
  EXPECT_EQ(dialog.style, AlertStyle::kWarning);
  EXPECT_EQ(dialog.buttons, (std::vector<std::string>{"Save", "Cancel"}));
  EXPECT_EQ(dialog.cancelButton, 1) << "Escape cancels";
  ASSERT_TRUE(dialog.field.has_value());
  EXPECT_EQ(dialog.field->placeholder, "vth_\u2026");
  EXPECT_EQ(dialog.field->width, 360);
  EXPECT_EQ(dialog.field->height, 24);
  // Room for the longest token with a line break and spaces around it.
  EXPECT_EQ(dialog.field->maxLength, kMaxTokenInputBytes);
  EXPECT_GE(dialog.field->maxLength, 4096u + 2);
  EXPECT_EQ(dialog.field->tooLongNote,
            "That was longer than 4096 bytes, so it is not a sync token. Copy the token again.");
  // The stored token appears nowhere in what the dialog is given to show.
  EXPECT_EQ(dialog.informativeText.find("vth_stored"), std::string::npos);
  EXPECT_EQ(readConfig(configFile())->at("token"), "vth_stored_secret");
}

TEST_F(TokenDialog, StoresTheTrimmedTokenWithPairingDetails) {
  const std::string before = isoNow();
  answer(0, " \t vth_new_token\r\n");
  const auto config = readConfig(configFile());
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->size(), 4u);
  EXPECT_EQ(config->at("token"), "vth_new_token");
  EXPECT_EQ(config->at("apiUrl"), "https://vantorel.example");
  EXPECT_EQ(config->at("deviceName"), "Vantorel Strap");
  const auto pairedAt = parseIso(config->at("pairedAt").get<std::string>());
  ASSERT_TRUE(pairedAt.has_value());
  EXPECT_GE(*pairedAt, *parseIso(before));
  EXPECT_EQ(runs_, 1);  // the manual sync that shows whether the token works
  EXPECT_EQ(ui_.alerts.size(), 1u);
}

TEST_F(TokenDialog, KeepsWhatIsStoredAsTextAndReplacesTheRest) {
  const struct {
    const char* name;
    std::optional<std::string> before;
    json expected;  // the four keys afterwards, plus what else must survive
  } cases[] = {
      {"second save",
       R"({"token":"vth_old","apiUrl":"https://other.example","deviceName":"Mine",
           "pairedAt":"2020-01-01T00:00:00Z","lastSync":{"at":"x"},"extra":[1]})",
       {{"token", "vth_2"},
        {"apiUrl", "https://other.example"},
        {"deviceName", "Mine"},
        {"pairedAt", "2020-01-01T00:00:00Z"},
        {"lastSync", {{"at", "x"}}},
        {"extra", {1}}}},
      {"wrong types",
       R"({"apiUrl":5,"deviceName":{"a":1},"pairedAt":null,"token":7})",
       {{"token", "vth_2"},
        {"apiUrl", "https://vantorel.example"},
        {"deviceName", "Vantorel Strap"},
        {"pairedAt", "*"}}},
      {"empty texts stay",
       R"({"apiUrl":"","deviceName":"","pairedAt":""})",
       {{"token", "vth_2"}, {"apiUrl", ""}, {"deviceName", ""}, {"pairedAt", ""}}},
      {"invalid JSON",
       "{not json",
       {{"token", "vth_2"},
        {"apiUrl", "https://vantorel.example"},
        {"deviceName", "Vantorel Strap"},
        {"pairedAt", "*"}}},
      {"not an object",
       "[1]",
       {{"token", "vth_2"},
        {"apiUrl", "https://vantorel.example"},
        {"deviceName", "Vantorel Strap"},
        {"pairedAt", "*"}}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(configFile());
    if (c.before) test::writeFile(configFile(), *c.before);
    answer(0, "vth_2\n");
    auto config = readConfig(configFile());
    ASSERT_TRUE(config.has_value()) << c.name;
    json expected = c.expected;
    if (expected["pairedAt"] == "*") {
      EXPECT_TRUE(parseIso(config->at("pairedAt").get<std::string>())) << c.name;
      expected["pairedAt"] = config->at("pairedAt");
    }
    EXPECT_EQ(*config, expected) << c.name;
  }
}

TEST_F(TokenDialog, NothingChangesForCancelEmptyControlCharactersOrOverlongText) {
  const struct {
    const char* name;
    int button;
    std::string text;
    bool refusedAlert;
    const char* because = "control characters";
  } cases[] = {
      {"cancel", 1, "vth_abc", false},
      {"closed otherwise", -1, "vth_abc", false},
      {"whitespace only", 0, "  \n\t\u3000 \r\n", false},
      {"empty", 0, "", false},
      {"inner line break", 0, "vth_a\nInjected: 1", true},
      {"inner bell", 0,
       " vth_a\x07"
       "b ",
       true},
      // As a 40,000-character paste that a field of Qt's default maximum would have cut.
      {"one over the maximum", 0, "vth_a" + std::string(4092, 'x'), true, "longer than 4096"},
  };
  writeConfig({{"token", "vth_kept"}}, configFile());
  const std::string before = test::readFile(configFile());
  for (const auto& c : cases) {
    ui_.alerts.clear();
    answer(c.button, c.text);
    EXPECT_EQ(test::readFile(configFile()), before) << c.name;
    EXPECT_EQ(runs_, 0) << c.name;
    ASSERT_EQ(ui_.alerts.size(), c.refusedAlert ? 2u : 1u) << c.name;
    if (c.refusedAlert) {
      EXPECT_EQ(ui_.alerts[1].message, "Could not save the token") << c.name;
      EXPECT_NE(ui_.alerts[1].informativeText.find(c.because), std::string::npos) << c.name;
      EXPECT_EQ(ui_.alerts[1].informativeText.find("vth_a"), std::string::npos);
    }
  }
  const std::string longest = "vth_a" + std::string(4091, 'x');
  answer(0, longest);
  EXPECT_EQ(readConfig(configFile())->at("token"), longest) << "the maximum itself is stored";
}

TEST_F(TokenDialog, TheByteLimitHoldsForTheTrimmedToken) {
  const std::string longest = "vth_" + std::string(4092, 'x');
  std::string wide = "vth_";  // 4096 bytes in 2050 characters
  for (int i = 0; i < 2046; ++i) wide += "\u00e9";
  const struct {
    const char* name;
    std::string pasted;
    std::string stored;  // empty: refused as too long
  } cases[] = {
      {"CR LF", longest + "\r\n", longest},
      {"a leading space", " " + longest, longest},
      {"trailing spaces", longest + "   ", longest},
      {"two-byte characters and CR LF", wide + "\r\n", wide},
      {"4097 bytes", longest + "x", ""},
      // Far fewer than 4096 characters: the limit counts bytes.
      {"4097 bytes in two-byte characters", wide + "x\r\n", ""},
  };
  for (const auto& c : cases) {
    writeConfig({{"token", "vth_kept"}}, configFile());
    ui_.alerts.clear();
    runs_ = 0;
    answer(0, c.pasted);
    const std::string expected = c.stored.empty() ? "vth_kept" : c.stored;
    EXPECT_TRUE(readConfig(configFile())->at("token") == expected) << c.name;  // 4 KiB
    EXPECT_EQ(runs_, c.stored.empty() ? 0 : 1) << c.name;
    ASSERT_EQ(ui_.alerts.size(), c.stored.empty() ? 2u : 1u) << c.name;
    if (c.stored.empty()) {
      EXPECT_EQ(ui_.alerts[1].informativeText,
                "The pasted text is longer than 4096 bytes, so it is not a sync token. Copy the "
                "token again from https://vantorel.example/connect.")
          << c.name;
    }
  }
}

TEST_F(TokenDialog, AFailedWriteIsShownAndNoSyncStarts) {
  // The configuration directory's place is taken by a file, so it cannot be created.
  test::writeFile(configFile().parent_path(), "in the way");
  answer(0, "vth_abc");
  ASSERT_EQ(ui_.alerts.size(), 2u);
  EXPECT_EQ(ui_.alerts[1].message, "Could not save the token");
  EXPECT_FALSE(ui_.alerts[1].informativeText.empty());
  EXPECT_EQ(ui_.alerts[1].style, AlertStyle::kWarning);
  EXPECT_TRUE(ui_.alerts[1].buttons.empty());
  EXPECT_EQ(runs_, 0);
  EXPECT_EQ(test::readFile(configFile().parent_path()), "in the way");
}

// A real run against a loopback server is held in mid-upload while a new token is saved.
TEST(TokenDialogDuringARun, TheRunInFlightDoesNotBringTheOldTokenBack) {
  test::TempDir home;
  test::SqliteFixture db(home / "kordo.sqlite");
  test::IngestTestServer server;
  auto arrived = std::make_shared<std::promise<void>>();
  std::future<void> inFlight = arrived->get_future();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  server.setAnswer({200, R"({"inserted":{"daily":1,"sleep":0,"workouts":0}})", "application/json",
                    [arrived, released] {
                      arrived->set_value();
                      released.wait_for(20s);
                    }});
  const auto configFile = configFileURL(home.path());
  writeConfig({{"token", "vth_old"}, {"apiUrl", server.baseUrl()}}, configFile);

  SyncSettings settings;
  settings.configFile = configFile;
  settings.defaultApiUrl = "https://vantorel.example";
  const std::string dbPath = db.path().string();
  settings.storeOptions = [dbPath] {
    return LocalStoreOptions{dbPath, zoneNamed("UTC"), [] { return 1797768000.0; }};
  };
  test::FakeUi ui;
  AppDelegate delegate(ui, settings);
  delegate.launch();
  std::thread worker([&] { ui.runBackground(); });
  // Wait until the upload is in flight: the server holds its answer until released.
  EXPECT_EQ(inFlight.wait_for(20s), std::future_status::ready);
  server.setAnswer({});

  ui.responses.push_back({0, "vth_new"});
  delegate.configureToken();
  EXPECT_EQ(readConfig(configFile)->at("token"), "vth_new");
  EXPECT_EQ(ui.pendingBackground(), 0u);  // the dialog's manual run was dropped

  release.set_value();
  worker.join();
  ui.drainMain();
  const auto config = readConfig(configFile);
  EXPECT_EQ(config->at("token"), "vth_new");
  EXPECT_TRUE(config->contains("lastSync"));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].authorization, "Bearer vth_old");
  EXPECT_FALSE(delegate.syncing());

  delegate.syncNowAction();
  ui.runAll();
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].authorization, "Bearer vth_new");
}

}  // namespace
}  // namespace vantorel
