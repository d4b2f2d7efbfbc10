// What every tray end-to-end test starts from: a virtual X display and a private session bus,
// both ended with the test.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/temp_dir.h"
#include "tests/support/tray_status_notifier_host.h"
#include "tests/support/tray_x_display.h"

namespace vantorel::test {

// Skips the test when a program it needs is missing.
class TrayDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!programs_.missing.empty()) {
      GTEST_SKIP() << "needs " << programs_.missing << " (scripts/test installs it)";
    }
    display_.emplace(programs_, home_.path());
    ASSERT_FALSE(display_->name().empty()) << display_->log();
    bus_.emplace(programs_, home_.path());
    ASSERT_FALSE(bus_->address().empty()) << bus_->log();
  }
  // Starts a window manager (openbox) on the display, for tests that activate windows and
  // type into them as a user does; it ends with the test.
  void startWindowManager() {
    windowManager_.emplace(
        std::vector<std::string>{programs_.timeout, "300", programs_.openbox, "--sm-disable"},
        std::map<std::string, std::string>{{"DISPLAY", display_->name()},
                                           {"HOME", home_.path().string()}},
        home_ / "openbox.log");
    // Up once it owns the screen's window-manager selection, as xdotool then reports.
    ASSERT_TRUE(waitFor(
        [&] {
          return display_->xdotool({"getactivewindow"}).err.find("not support") ==
                 std::string::npos;
        },
        std::chrono::seconds(10)))
        << windowManager_->log();
  }
  // True when SetUp did not get the desktop up (a subclass's SetUp then returns).
  bool desktopMissing() const { return IsSkipped() || HasFatalFailure(); }

  const TrayTestPrograms programs_;
  TempDir home_;
  std::optional<VirtualDisplay> display_;
  std::optional<SessionBus> bus_;
  std::optional<ChildProcess> windowManager_;
};

}  // namespace vantorel::test
