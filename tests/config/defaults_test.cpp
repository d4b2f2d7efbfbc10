// The program-wide defaults: the default database path is a clean absolute path in every HOME.
#include "config/defaults.h"

#include <gtest/gtest.h>

#include "config/build_info.h"
#include "config/environment.h"
#include "tests/support/scoped_env.h"

namespace vantorel {
namespace {

const std::string kInContainer = std::string("/Library/Containers/") + build::kRecorderBundleId +
                                 "/Data/Library/Application Support/Pulsedock/kordo.sqlite";

TEST(Defaults, DatabasePathIsCleanWhateverTheShapeOfHome) {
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
    const test::ScopedEnv homeVariable("HOME", c.home);
    const std::string home = homeDirectory();
    const std::string dbPath = (c.clean == "/" ? "" : c.clean) + kInContainer;
    EXPECT_EQ(home, c.clean) << "HOME=" << c.home;
    EXPECT_EQ(programDefaults(home).defaultDbPath, dbPath) << "HOME=" << c.home;
    // Also for a home directory that comes from elsewhere.
    EXPECT_EQ(programDefaults(c.home).defaultDbPath, dbPath) << "home " << c.home;
  }
}

}  // namespace
}  // namespace vantorel
