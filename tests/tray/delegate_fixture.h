// A delegate on the fake user-interface layer, with a stand-in sync whose outcome a test sets.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/sync_error.h"
#include "config/config.h"
#include "tests/support/fake_ui.h"
#include "tests/support/temp_dir.h"
#include "tray/app_delegate.h"

namespace vantorel {

inline constexpr const char* kOrigin = "https://vantorel.example";

class Delegate : public ::testing::Test {
 protected:
  Delegate() : delegate_(ui_, settings(), [this](const SyncSettings& s) { return stub(s); }) {}

  SyncSettings settings() const {
    SyncSettings s;
    s.configFile = configFileURL(home_.path());
    s.defaultApiUrl = kOrigin;
    return s;
  }
  // Counts runs; a run throws when `failWith` is set (of class `failClass`), and otherwise
  // succeeds with `recordError`.
  SyncResult stub(const SyncSettings& s) {
    ++runs_;
    EXPECT_EQ(s.configFile, configFile());
    if (failWith_) throw SyncError(*failWith_, failClass_);
    return {0, 4, 2, recordError_};
  }
  std::filesystem::path configFile() const { return configFileURL(home_.path()); }
  std::string line() const {
    return static_cast<const test::FakeMenuItem*>(delegate_.statusLine())->title();
  }
  const test::FakeMenuItem& entry() const {
    return *static_cast<const test::FakeMenuItem*>(delegate_.syncItem());
  }

  test::TempDir home_;
  test::FakeUi ui_;
  int runs_ = 0;
  std::optional<std::string> failWith_;
  FailureClass failClass_ = FailureClass::kUnknown;
  std::optional<RecordError> recordError_;
  AppDelegate delegate_;
};

}  // namespace vantorel
