// The single-instance lock: one holder at a time, released with its holder; none without locks.
#include "config/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "config/config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

TEST(InstanceLock, BesideTheConfigurationWhateverTheEnvironmentThenTheRuntimeFolder) {
  test::TempDir home;
  const auto configFile = configFileURL(home.path());
  const auto beside = configFile.parent_path() / "helper.lock";
  std::filesystem::create_directories(home / "runtime");
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  std::filesystem::create_directories(home / "shared");
  std::filesystem::permissions(home / "shared", std::filesystem::perms(0777));
  test::writeFile(home / "file", "");
  using Files = std::vector<std::filesystem::path>;
  const struct {
    std::optional<std::string> runtime;  // XDG_RUNTIME_DIR
    Files expected;
  } cases[] = {
      {(home / "runtime").string(), Files{beside, home / "runtime/vantorel/helper.lock"}},
      {std::nullopt, Files{beside}},
      {"", Files{beside}},
      {"runtime", Files{beside}},                    // not absolute
      {(home / "missing").string(), Files{beside}},  // not there
      {(home / "file").string(), Files{beside}},     // not a directory
      {(home / "shared").string(), Files{beside}},   // others may write there
  };
  for (const auto& c : cases) {
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(instanceLockFiles(configFile), c.expected) << c.runtime.value_or("(unset)");
  }
}

// The first place that can hold the lock takes it; one held anywhere means a tray app runs.
TEST(InstanceLock, TheFirstUsablePlaceTakesItAndAHolderAnywhereCounts) {
  test::TempDir home;
  const auto first = home / "config/helper.lock";
  const auto second = home / "runtime/vantorel/helper.lock";
  {
    const auto lock = InstanceLock::acquireFirst({first, second});
    ASSERT_TRUE(lock && lock->held());
    EXPECT_TRUE(lockHeldElsewhere(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_FALSE(InstanceLock::acquireFirst({first, second}));
  }
  {
    // A tray app whose first place failed holds the second: the next one must not start.
    const auto other = InstanceLock::acquire(second);
    ASSERT_TRUE(other);
    EXPECT_FALSE(InstanceLock::acquireFirst({first, second}));
    EXPECT_TRUE(instanceRunning({first, second}));
  }
  EXPECT_FALSE(instanceRunning({first, second}));
  // A file where the first place's folder should be: the second place takes the lock.
  test::TempDir blocked;
  test::writeFile(blocked / "config", "");
  const auto unusable = blocked / "config/helper.lock";
  {
    const auto lock = InstanceLock::acquireFirst({unusable, second});
    ASSERT_TRUE(lock && lock->held());
    EXPECT_TRUE(lockHeldElsewhere(second));
  }
  // No place at all: the first place's error.
  EXPECT_THROW(InstanceLock::acquireFirst({unusable}), std::system_error);
}

TEST(InstanceLock, OneHolderAtATimeAndReleasedWithIt) {
  test::TempDir home;
  const auto file = home / "runtime/vantorel/helper.lock";
  {
    auto first = InstanceLock::acquire(file);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(test::permissionBits(file.parent_path()), 0700u);
    EXPECT_EQ(test::permissionBits(file), 0600u);
    EXPECT_FALSE(InstanceLock::acquire(file).has_value());
    InstanceLock moved = std::move(*first);
    EXPECT_FALSE(InstanceLock::acquire(file).has_value());
  }
  EXPECT_TRUE(InstanceLock::acquire(file).has_value());
}

// `--status` probes with a brief shared lock; a tray app starting meanwhile still gets the lock.
TEST(InstanceLock, ABriefProbeOfAnotherProcessIsNotARunningInstance) {
  test::TempDir home;
  const auto file = home / "runtime/vantorel/helper.lock";
  EXPECT_FALSE(instanceRunning({file}));
  ASSERT_TRUE(InstanceLock::acquire(file).has_value());  // creates the file
  EXPECT_FALSE(instanceRunning({file}));
  {
    const auto running = InstanceLock::acquire(file);
    EXPECT_TRUE(instanceRunning({file}));
  }
  const int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  ASSERT_EQ(::flock(probe, LOCK_SH | LOCK_NB), 0);
  std::thread release([probe] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::close(probe);
  });
  auto lock = InstanceLock::acquire(file);
  release.join();
  EXPECT_TRUE(lock.has_value());
}

// A lock call that fails as `errno` says, the way a file system without locks does.
template <int Error>
int failingLock(int, int) {
  errno = Error;
  return -1;
}

TEST(InstanceLock, AFileSystemWithoutLocksStartsUnlockedAndSaysWhy) {
  test::TempDir home;
  const auto file = home / "runtime/vantorel/helper.lock";
  for (InstanceLock::LockCall call :
       {&failingLock<ENOTSUP>, &failingLock<EOPNOTSUPP>, &failingLock<ENOLCK>}) {
    auto lock = InstanceLock::acquire(file, call);
    ASSERT_TRUE(lock.has_value());
    EXPECT_FALSE(lock->held());
    EXPECT_NE(lock->unlockedReason().find(file.string() + " cannot be locked ("), std::string::npos)
        << lock->unlockedReason();
    // It holds nothing, so a real lock is still free.
    auto real = InstanceLock::acquire(file);
    ASSERT_TRUE(real.has_value());
    EXPECT_TRUE(real->held());
    EXPECT_TRUE(real->unlockedReason().empty());
  }
}

TEST(InstanceLock, OtherLockFailuresStillStopTheStart) {
  test::TempDir home;
  const auto file = home / "runtime/vantorel/helper.lock";
  EXPECT_FALSE(InstanceLock::acquire(file, &failingLock<EWOULDBLOCK>).has_value());
  EXPECT_THROW(InstanceLock::acquire(file, &failingLock<EIO>), std::system_error);
}

}  // namespace
}  // namespace vantorel
