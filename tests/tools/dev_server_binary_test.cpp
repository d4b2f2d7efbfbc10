// The built ingest-dev-server: command line, ready line, upload, dump and a clean stop.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tools/ingest_server/arguments.h"

namespace vantorel::devserver {
namespace {

using namespace std::chrono_literals;

TEST(DevServerArguments, ParsesTheCommandLineAndNamesTheFirstProblem) {
  test::TempDir dir;
  test::writeFile(dir / "token", "from-file\n");
  auto parsed = parseArguments({"--token-file", (dir / "token").string(), "--port", "0", "--db",
                                "x.sqlite", "--answer", "500:{\"e\":1}"});
  ASSERT_TRUE(parsed.arguments) << parsed.problem;
  EXPECT_EQ(parsed.arguments->server.token, "from-file");
  EXPECT_EQ(parsed.arguments->server.host, "127.0.0.1");
  EXPECT_EQ(parsed.arguments->server.dbPath, "x.sqlite");
  EXPECT_EQ(parsed.arguments->server.answer->status, 500);
  EXPECT_EQ(parsed.arguments->server.answer->body, "{\"e\":1}");

  const struct {
    std::vector<std::string> args;
    const char* problem;
  } broken[] = {
      {{}, "a non-empty --token"},
      {{"--token", ""}, "a non-empty --token"},
      {{"--token", "t", "--port", "70000"}, "--port needs"},
      {{"--token", "t", "--answer", "20"}, "--answer needs"},
      {{"--token", "t", "--answer", "abc:x"}, "--answer needs"},
      {{"--token", "t", "--cert", "c.pem"}, "--cert and --key"},
      {{"--token", "t", "--verbose"}, "unknown argument --verbose"},
      {{"--token"}, "--token needs a value"},
      {{"--dump"}, "--dump needs --db"},
  };
  for (const auto& c : broken) {
    const auto result = parseArguments(c.args);
    EXPECT_FALSE(result.arguments) << c.problem;
    EXPECT_EQ(result.problem.rfind(c.problem, 0), 0u) << result.problem;
  }
}

TEST(DevServerBinary, PrintsItsPortStoresUploadsAndStopsOnSigterm) {
  test::TempDir dir;
  const std::string db = (dir / "server.sqlite").string();
  test::BackgroundProcess server(
      {INGEST_DEV_SERVER_BINARY, "--port", "0", "--token", "t0k3n", "--db", db});
  const auto line = server.readLine(10s);
  ASSERT_TRUE(line);
  const std::string prefix = "listening on http://127.0.0.1:";
  ASSERT_EQ(line->rfind(prefix, 0), 0u) << *line;
  const std::string portText = line->substr(prefix.size());
  ASSERT_FALSE(portText.empty());
  ASSERT_EQ(portText.find_first_not_of("0123456789"), std::string::npos) << *line;
  const int port = std::stoi(portText);

  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(10);
  const std::string document =
      R"({"daily":[],"sleep":[],"workouts":[{"id":"local_workout_1","sport":"Rowing",)"
      R"("start":"1970-01-01T00:00:01Z","end":"1970-01-01T00:30:01Z","strain":4.2,)"
      R"("avgHr":130,"maxHr":160,"kcal":300,"distanceM":5000}],"timezone":"UTC"})";
  auto answer =
      client.Post("/api/ingest", {{"Authorization", "Bearer t0k3n"}}, document, "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, R"({"inserted":{"daily":0,"sleep":0,"workouts":1}})");
  EXPECT_EQ(server.stop(SIGTERM, 10s), 0);

  const auto dumped = test::runProcess({INGEST_DEV_SERVER_BINARY, "--db", db, "--dump"}, {});
  EXPECT_EQ(dumped.exitCode, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("Workouts (1)"), std::string::npos) << dumped.out;
  EXPECT_NE(dumped.out.find("Rowing"), std::string::npos);
  EXPECT_NE(dumped.out.find("Daily records (0)"), std::string::npos);

  const auto usage = test::runProcess({INGEST_DEV_SERVER_BINARY, "--port", "0"}, {});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_NE(usage.err.find("--token"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::devserver
