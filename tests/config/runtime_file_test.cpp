// The app's files in the runtime folder: written only there, never through what is found at
// their names.
#include "config/runtime_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

std::set<std::string> entriesOf(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Without a runtime folder of this user's own, nothing is written anywhere.
TEST(RuntimeFile, NothingWithoutARuntimeFolderOfTheUsersOwn) {
  test::TempDir scratch;
  const auto shared = scratch / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms(0777));
  const std::optional<std::string> cases[] = {std::nullopt, "", "relative", shared.string()};
  for (const auto& runtime : cases) {
    const test::ScopedEnv env("XDG_RUNTIME_DIR", runtime);
    EXPECT_FALSE(writeRuntimeFile("icon.png", "png")) << runtime.value_or("(unset)");
  }
  EXPECT_TRUE(entriesOf(shared).empty());
}

// Whatever is at the name, the result is the user's own new file, 0600, in a 0700 folder;
// a link's target and another user's file keep what they held.
TEST(RuntimeFile, ReplacesWhatIsAtTheNameWithoutFollowingIt) {
  test::TempDir scratch;
  const auto runtime = scratch / "runtime";
  const auto folder = runtime / "vantorel";
  const auto file = folder / "icon.png";
  const auto target = scratch / "target";
  const struct {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"nothing", [] {}},
      {"a link", [&] { fs::create_symlink(target, file); }},
      {"a dangling link", [&] { fs::create_symlink(scratch / "missing", file); }},
      {"another user's file",
       [&] {
         test::writeFile(file, "theirs");
         fs::permissions(file, fs::perms(0666));
         // Another user's where the test runs as root; else one that others can write.
         [[maybe_unused]] const int owned = ::chown(file.c_str(), 4242, 4242);
       }},
      {"the user's older file", [&] { test::writeFile(file, "older"); }},
  };
  const test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.string());
  for (const auto& c : cases) {
    fs::remove_all(runtime);
    fs::create_directories(folder);
    fs::permissions(runtime, fs::perms::owner_all);
    fs::permissions(folder, fs::perms(0755));
    test::writeFile(target, "keep");
    c.plant();
    const auto written = writeRuntimeFile("icon.png", std::string("p\0ng", 4));
    ASSERT_EQ(written, file) << c.name;
    struct stat status {};
    ASSERT_EQ(::lstat(file.c_str(), &status), 0) << c.name;
    EXPECT_TRUE(S_ISREG(status.st_mode)) << c.name;
    EXPECT_EQ(status.st_uid, ::geteuid()) << c.name;
    EXPECT_EQ(status.st_mode & 07777, 0600u) << c.name;
    EXPECT_EQ(test::readFile(file), std::string("p\0ng", 4)) << c.name;
    EXPECT_EQ(test::readFile(target), "keep") << c.name;
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << c.name;
    EXPECT_EQ(entriesOf(folder), std::set<std::string>{"icon.png"}) << c.name;
  }
}

}  // namespace
}  // namespace vantorel
