// The sync token in one-shot mode: whatever fails, it never shows on stdout or stderr, and
// no file but config.json holds it.
#include <gtest/gtest.h>

#include <functional>

#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/scripted_server.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certs.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::ScriptedConnection;

constexpr const char* kToken = "vth_secret_4b1d9e0c77";

// Answers with `status` and the whole request, headers included, as the body.
test::ConnectionScript echo(int status, const std::string& extraHeaders = "") {
  return [status, extraHeaders](ScriptedConnection& c) {
    if (!c.readRequest()) return;
    c.send(test::responseHead(status, c.request().size(), extraHeaders) + c.request());
  };
}

std::vector<std::filesystem::path> filesHolding(const std::filesystem::path& dir,
                                                const std::string& text) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && test::readFile(entry.path()).find(text) != std::string::npos) {
      found.push_back(entry.path());
    }
  }
  return found;
}

TEST(Secrets, TheTokenNeverLeavesConfigJsonInOneShotMode) {
  test::TempDir home;
  const auto dbPath = home / "kordo.sqlite";
  { test::SqliteFixture db(dbPath); }
  const auto configFile = configFileURL(home.path());
  const auto& certs = test::testCertificates();

  test::ScriptedServer echo500(echo(500));
  test::ScriptedServer echo429(echo(429));
  test::ScriptedServer echo200(echo(200));
  test::ScriptedServer echoRedirect(
      echo(302, std::string("Location: http://127.0.0.1:9/?t=") + kToken + "\r\n"));
  test::ScriptedServer reset([](ScriptedConnection& c) {
    if (!c.readRequest()) return;
    c.send(test::responseHead(500, 1000) + c.request().substr(0, 200));
    c.reset();
  });
  test::IngestTestServer untrusted(
      test::TlsFiles{certs.selfSignedCertFile, certs.selfSignedKeyFile});
  const std::string refused = "http://127.0.0.1:" + std::to_string(test::unusedPort());

  const struct {
    const char* name;
    std::string apiUrl;
    std::string db;
    int exitCode;
    std::string shown = "";  // a text the output must hold
  } cases[] = {
      {"answer echoes the request (500)", echo500.baseUrl(), dbPath, 1,
       "Authorization: Bearer [sync token]"},
      {"answer echoes the request (429)", echo429.baseUrl(), dbPath, 1},
      {"answer echoes the request (200)", echo200.baseUrl(), dbPath, 1,
       "was not the service's: a text that begins \u201CPOST /api/ingest HTTP/1.1 Host:"},
      {"redirect carrying the token", echoRedirect.baseUrl(), dbPath, 1},
      {"reset mid-body", reset.baseUrl(), dbPath, 1},
      {"untrusted certificate", untrusted.baseUrl(), dbPath, 1},
      {"refused connection", refused, dbPath, 1},
      {"insecure URL", std::string("http://example.invalid/?t=") + kToken, dbPath, 1},
      {"no database", echo200.baseUrl(), (home / "absent.sqlite").string(), 1},
      {"database is a directory", echo200.baseUrl(), home.path().string(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeConfig({{"token", kToken}, {"apiUrl", c.apiUrl}}, configFile);
    const auto result = test::runProcess(
        {test::helperBinary(), "--sync-once"},
        {{"HOME", home.path().string()}, {"VANTOREL_LOCAL_DB_PATH", c.db}, {"TZ", "Europe/Berlin"}},
        30s);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out.find(kToken), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find(kToken), std::string::npos) << result.err;
    EXPECT_NE((result.out + result.err).find(c.shown), std::string::npos) << result.err;
    EXPECT_EQ(filesHolding(home.path(), kToken), std::vector{configFile});
  }
}

}  // namespace
}  // namespace vantorel
