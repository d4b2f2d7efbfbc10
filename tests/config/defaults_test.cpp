// The program-wide defaults: the default database path is a clean absolute path in every HOME.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "config/build_info.h"
#include "config/defaults.h"
#include "config/system.h"

namespace vantorel {
namespace {

const std::string kInContainer = std::string("/Library/Containers/") + build::kRecorderBundleId +
                                 "/Data/Library/Application Support/Pulsedock/kordo.sqlite";

TEST(Defaults, DatabasePathIsCleanWhateverTheShapeOfHome) {
  std::optional<std::string> old;
  if (const char* value = std::getenv("HOME")) old = value;
  const struct {
    const char* home;
    std::string clean;
  } cases[] = {
      {"/home/ana", "/home/ana"},
      {"/home/ana/", "/home/ana"},
      {"/home//ana", "/home/ana"},
      {"//home/ana//", "/home/ana"},
      {"/home/./ana/.", "/home/ana"},
      {"/", "/"},
      {"//", "/"},
      {"/home/ana/../bo", "/home/ana/../bo"},
  };
  for (const auto& c : cases) {
    ::setenv("HOME", c.home, 1);
    const std::string home = homeDirectory();
    const std::string dbPath = (c.clean == "/" ? "" : c.clean) + kInContainer;
    EXPECT_EQ(home, c.clean) << "HOME=" << c.home;
    EXPECT_EQ(programDefaults(home).defaultDbPath, dbPath) << "HOME=" << c.home;
    // Also for a home directory that comes from elsewhere.
    EXPECT_EQ(programDefaults(c.home).defaultDbPath, dbPath) << "home " << c.home;
  }
  if (old) {
    ::setenv("HOME", old->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

}  // namespace
}  // namespace vantorel
