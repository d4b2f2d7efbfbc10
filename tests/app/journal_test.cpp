// Journal priorities: "<3>" and "<6>" only on the stream that JOURNAL_STREAM names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/console.h"
#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

using test::ProcessResult;

// "DEVICE:INODE" of `file`, as systemd writes JOURNAL_STREAM.
std::string journalStreamOf(const std::filesystem::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

class Journal : public ::testing::Test {
 protected:
  Journal() : db_(scratch_ / "kordo.sqlite") {
    test::writeFile(outFile(), "");
    test::writeFile(errFile(), "");
  }
  // The helper with standard output and error appended to files of their own.
  ProcessResult run(const std::vector<std::string>& args, const std::optional<std::string>& stream,
                    const std::string& input = {}) {
    test::writeFile(scratch_ / "input", input);
    std::map<std::string, std::string> environment = {
        {"HOME", home_.path().string()},
        {"VANTOREL_LOCAL_DB_PATH", db_.path().string()},
        {"OUT", outFile().string()},
        {"ERR", errFile().string()},
        {"INPUT", (scratch_ / "input").string()}};
    if (stream) environment["JOURNAL_STREAM"] = *stream;
    return test::runHelperRedirected(args, "<\"$INPUT\" >>\"$OUT\" 2>>\"$ERR\"", environment);
  }
  std::filesystem::path outFile() const { return scratch_ / "out"; }
  std::filesystem::path errFile() const { return scratch_ / "err"; }
  std::string out() const { return test::readFile(outFile()); }
  std::string err() const { return test::readFile(errFile()); }

  test::TempDir home_;
  test::TempDir scratch_;
  test::SqliteFixture db_;
};

constexpr const char* kNoToken =
    "Sync failed: No sync token configured. Use Configure Sync Token\u2026 first.\n";

TEST_F(Journal, FailureLinesCarryTheErrorPriorityOnlyWhenStandardErrorIsTheJournal) {
  const std::string stream = journalStreamOf(errFile());
  const std::string otherInode =
      stream.substr(0, stream.find(':') + 1) +
      std::to_string(std::stoull(stream.substr(stream.find(':') + 1)) + 1);
  const struct {
    const char* name;
    std::optional<std::string> stream;
    std::string expected;
  } cases[] = {
      {"the journal", stream, std::string("<3>") + kNoToken},
      {"unset", std::nullopt, kNoToken},
      {"another inode", otherInode, kNoToken},
      {"standard output's file", journalStreamOf(outFile()), kNoToken},
      {"malformed", stream + "x", kNoToken},
  };
  for (const auto& c : cases) {
    std::filesystem::resize_file(errFile(), 0);
    const ProcessResult result = run({"--sync-once"}, c.stream);
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_EQ(err(), c.expected) << c.name;
    EXPECT_EQ(out(), "") << c.name;
  }
}

TEST_F(Journal, SuccessLinesCarryTheInfoPriorityOnStandardOutput) {
  test::IngestTestServer server;
  server.setAnswer({200, R"({"inserted":{"daily":2,"sleep":1,"workouts":0}})"});
  writeConfig({{"token", "vth_journal"}, {"apiUrl", server.baseUrl()}},
              configFileURL(home_.path()));
  ASSERT_EQ(run({"--sync-once"}, journalStreamOf(outFile())).exitCode, 0);
  EXPECT_EQ(out(), "<6>Synced: daily 2, sleep 1, workouts 0\n");
  EXPECT_EQ(err(), "");
  std::filesystem::resize_file(outFile(), 0);
  ASSERT_EQ(run({"--set-token"}, journalStreamOf(outFile()), "vth_journal\n").exitCode, 0);
  EXPECT_EQ(out(), "<6>Token saved.\n");
  // Both streams to one journal connection, as systemd's default gives a service.
  std::filesystem::resize_file(outFile(), 0);
  const ProcessResult shared =
      test::runHelperRedirected({"--set-token"}, "<\"$INPUT\" >>\"$OUT\" 2>&1",
                                {{"HOME", home_.path().string()},
                                 {"OUT", outFile().string()},
                                 {"INPUT", (scratch_ / "input").string()},
                                 {"JOURNAL_STREAM", journalStreamOf(outFile())}});
  EXPECT_EQ(shared.exitCode, 0);
  EXPECT_EQ(out(), "<6>Token saved.\n");
  // JOURNAL_STREAM names standard error only: standard output is left as it is.
  std::filesystem::resize_file(outFile(), 0);
  ASSERT_EQ(run({"--set-token"}, journalStreamOf(errFile()), "vth_journal\n").exitCode, 0);
  EXPECT_EQ(out(), "Token saved.\n");
}

TEST_F(Journal, ARefusedTokenIsAnErrorLine) {
  EXPECT_EQ(run({"--set-token"}, journalStreamOf(errFile()), "\n").exitCode, 1);
  EXPECT_EQ(err().rfind("<3>Could not save the token: ", 0), 0u) << err();
  EXPECT_EQ(out(), "");
}

TEST(JournalStream, OnlyAnExactDeviceAndInodeMatch) {
  test::TempDir dir;
  test::writeFile(dir / "file", "");
  const std::string stream = journalStreamOf(dir / "file");
  const int fd = ::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(isJournalStream(fd, stream));
  for (const std::string& bad : {std::string(), std::string(":"), stream + ":1", " " + stream,
                                 stream + " ", "+" + stream, stream.substr(0, stream.find(':')),
                                 stream.substr(stream.find(':')), std::string("0x1:0x2")}) {
    EXPECT_FALSE(isJournalStream(fd, bad)) << bad;
  }
  EXPECT_FALSE(isJournalStream(fd, std::nullopt));
  ::close(fd);
  EXPECT_FALSE(isJournalStream(fd, stream));  // a closed descriptor
}

}  // namespace
}  // namespace vantorel
