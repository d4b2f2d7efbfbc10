// The one lock helper: exclusive with a time limit, a shared probe, no locks, no links.
#include "base/file_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using Outcome = FileLock::Outcome;

TEST(FileLock, OneHolderAtATimeAndTheProbeSeesItWithoutTakingIt) {
  test::TempDir dir;
  const auto file = dir / "a.lock";
  EXPECT_FALSE(lockHeldElsewhere(file));
  EXPECT_FALSE(std::filesystem::exists(file));  // the probe creates nothing
  {
    FileLock first(file);
    EXPECT_FALSE(lockHeldElsewhere(file));  // open, not yet locked
    ASSERT_EQ(first.lockExclusive(0ms), Outcome::kLocked);
    EXPECT_EQ(test::permissionBits(file), 0600u);
    EXPECT_TRUE(lockHeldElsewhere(file));
    FileLock second(file);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.lockExclusive(100ms), Outcome::kBusy);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_FALSE(second.held());
    FileLock moved = std::move(first);
    EXPECT_EQ(second.lockExclusive(0ms), Outcome::kBusy);
  }
  EXPECT_FALSE(lockHeldElsewhere(file));
  FileLock after(file);
  EXPECT_EQ(after.lockExclusive(0ms), Outcome::kLocked);
}

TEST(FileLock, AWaitEndsWhenTheHolderLetsGo) {
  test::TempDir dir;
  const auto file = dir / "a.lock";
  auto holder = std::make_unique<FileLock>(file);
  ASSERT_EQ(holder->lockExclusive(0ms), Outcome::kLocked);
  std::thread release([&] {
    std::this_thread::sleep_for(50ms);
    holder.reset();
  });
  FileLock waiter(file);
  EXPECT_EQ(waiter.lockExclusive(10s), Outcome::kLocked);
  release.join();
}

// Closed on exec: a program that the holder starts does not keep the lock once the holder
// lets it go.
TEST(FileLock, AChildProgramDoesNotInheritTheLock) {
  test::TempDir dir;
  const auto file = dir / "a.lock";
  auto holder = std::make_unique<FileLock>(file);
  ASSERT_EQ(holder->lockExclusive(0ms), Outcome::kLocked);
  test::ChildProcess child({"/bin/sleep", "10"}, {}, dir / "child.log");
  ASSERT_TRUE(child.running());
  holder.reset();
  // Until its exec the forked child still shares the descriptor; after it, nothing holds it.
  FileLock next(file);
  EXPECT_EQ(next.lockExclusive(3s), Outcome::kLocked);
}

TEST(FileLock, APlantedLinkIsRefusedAndItsTargetUntouched) {
  test::TempDir dir;
  test::writeFile(dir / "target", "kept");
  std::filesystem::create_symlink(dir / "target", dir / "a.lock");
  try {
    FileLock lock(dir / "a.lock");
    ADD_FAILURE() << "opened through a link";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), ELOOP);
    EXPECT_EQ(std::string(error.what()).rfind("Could not open " + (dir / "a.lock").string(), 0), 0u)
        << error.what();
  }
  EXPECT_FALSE(lockHeldElsewhere(dir / "a.lock"));
  EXPECT_EQ(test::readFile(dir / "target"), "kept");
}

// A lock call that fails as `errno` says.
template <int Error>
int failingLock(int, int) {
  errno = Error;
  return -1;
}

TEST(FileLock, FileSystemsWithoutLocksAreTheirOwnOutcomeOtherFailuresThrow) {
  test::TempDir dir;
  const struct {
    FileLock::LockCall call;
    int error;  // of kUnsupported
  } unsupported[] = {{&failingLock<ENOTSUP>, ENOTSUP},
                     {&failingLock<EOPNOTSUPP>, EOPNOTSUPP},
                     {&failingLock<ENOLCK>, ENOLCK}};
  for (const auto& c : unsupported) {
    FileLock lock(dir / "a.lock", c.call);
    EXPECT_EQ(lock.lockExclusive(1s), Outcome::kUnsupported) << c.error;
    EXPECT_EQ(lock.unsupportedError(), c.error);
    EXPECT_FALSE(lock.held());
  }
  FileLock busy(dir / "a.lock", &failingLock<EWOULDBLOCK>);
  EXPECT_EQ(busy.lockExclusive(0ms), Outcome::kBusy);
  FileLock broken(dir / "a.lock", &failingLock<EIO>);
  EXPECT_THROW(broken.lockExclusive(1s), std::system_error);
}

}  // namespace
}  // namespace vantorel
