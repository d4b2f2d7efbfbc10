// The check that a database read without locks did not change meanwhile.
#include "store/file_stamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

// Returns once the clock that stamps files has moved past `stamp`'s change time, so that a
// change made now gets a change time of its own.
void waitForTheFileClock(const std::filesystem::path& dir, const FileStamp& stamp) {
  const auto probe = dir / "clock-probe";
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    test::writeFile(probe, "x");
    if (fileStampOf(probe.string()).changedNs > stamp.changedNs) return;
    std::this_thread::sleep_for(1ms);
  }
  FAIL() << "the file clock did not move";
}

TEST(FileStamp, EachWayAFileCanChangeUnderTheReaderIsSeen) {
  using Path = const std::filesystem::path&;
  const struct {
    const char* name;
    std::function<void(Path)> change;
    bool seen;
  } cases[] = {
      {"nothing happens", [](Path) {}, false},
      {"read again without a change", [](Path f) { (void)test::readFile(f); }, false},
      {"rewritten in place, same size, modification time set back",
       [](Path f) {
         const auto modified = std::filesystem::last_write_time(f);
         test::writeFile(f, "two-state");
         std::filesystem::last_write_time(f, modified);
       },
       true},
      {"another file of the same size and time renamed over it",
       [](Path f) {
         const auto other = f.parent_path() / "other";
         test::writeFile(other, "one-state");
         std::filesystem::last_write_time(other, std::filesystem::last_write_time(f));
         std::filesystem::rename(other, f);
       },
       true},
      {"a -wal file appears beside it", [](Path f) { test::writeFile(f.string() + "-wal", ""); },
       true},
      {"removed", [](Path f) { std::filesystem::remove(f); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const auto file = dir / "db.sqlite";
    test::writeFile(file, "one-state");
    const FileStamp before = fileStampOf(file.string());
    ASSERT_TRUE(before.found);
    waitForTheFileClock(dir.path(), before);
    c.change(file);
    EXPECT_EQ(changedSince(file.string(), before), c.seen);
  }
}

TEST(FileStamp, AFileThatCouldNotBeStampedCountsAsChanged) {
  test::TempDir dir;
  const auto file = dir / "db.sqlite";
  const FileStamp missing = fileStampOf(file.string());
  EXPECT_FALSE(missing.found);
  test::writeFile(file, "");
  EXPECT_TRUE(changedSince(file.string(), missing));
}

}  // namespace
}  // namespace vantorel
