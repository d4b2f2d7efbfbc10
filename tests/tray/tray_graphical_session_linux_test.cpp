// The built helper started as a tray app where X11 and Wayland are out of reach (an SSH
// login): its own message and status 1, never the toolkit's failure.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

TEST(GraphicalSession, NoDisplayGetsAClearMessageAndStatusOne) {
  test::TempDir home;
  // Unset, or set but empty: neither names a display to connect to.
  const std::map<std::string, std::string> environments[] = {
      {},
      {{"DISPLAY", ""}},
      {{"WAYLAND_DISPLAY", ""}},
      {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
  };
  for (auto environment : environments) {
    environment["HOME"] = home.path().string();
    const auto result = test::runProcess({test::helperBinary()}, environment, 20s);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Vantorel Helper cannot start its tray app: there is no graphical session "
              "(DISPLAY and WAYLAND_DISPLAY are not set).\nWithout a desktop (for example over "
              "SSH), sync from the command line or a timer with:\n  " +
                  test::helperBinary() + " --sync-once\n");
    EXPECT_LT(result.elapsed, 5s);
  }
}

}  // namespace
}  // namespace vantorel
