// The single-instance lock: one holder at a time, released with its holder.
#include "menubar/instance_lock.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

TEST(InstanceLock, OneHolderAtATimeAndReleasedWithIt) {
  test::TempDir home;
  const auto file = instanceLockFile(configFileURL(home.path()));
  EXPECT_EQ(file, home.path() / ".config/vantorel/helper.lock");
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

}  // namespace
}  // namespace vantorel
