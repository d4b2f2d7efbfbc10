// Bounded whole-file reads: what they give for files, for what is not one, and for a failing read.
#include "base/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

TEST(FileRead, GivesTheStartOfARegularFileAndNothingForAnythingElse) {
  test::TempDir dir;
  test::writeFile(dir / "ten", "0123456789");
  test::writeFile(dir / "empty", "");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "ten", dir / "link");
  const struct {
    fs::path path;
    std::size_t limit;
    std::optional<std::string> text;
  } cases[] = {
      {dir / "ten", 100, "0123456789"},
      {dir / "ten", 10, "0123456789"},
      {dir / "ten", 4, "0123"},
      {dir / "link", 100, "0123456789"},
      {dir / "empty", 100, ""},
      {dir / "missing", 100, std::nullopt},
      {dir.path(), 100, std::nullopt},
      {dir / "fifo", 100, std::nullopt},  // without waiting for a writer
#ifdef __linux__
      // Its size is 0, and every read fails with EIO.
      {"/proc/self/mem", 100, std::nullopt},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readFileStart(c.path, c.limit), c.text) << c.path << " limit " << c.limit;
  }
}

}  // namespace
}  // namespace vantorel
