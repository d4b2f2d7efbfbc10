// A temporary HOME with config.json and a recorder database, and a sync run pinned to them.
#pragma once

#include <filesystem>
#include <string>

#include "config/config.h"
#include "sync/perform_sync.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantorel::test {

// The token every sandbox stores; tests look for it where it must never appear.
inline constexpr const char* kSandboxToken = "vth_sandbox_secret_7f3a9c";

class SyncSandbox {
 public:
  SyncSandbox();

  // Settings for this HOME and database, with a pinned clock and time zone.
  SyncSettings settings() const;
  // Writes a configuration with `apiUrl`, the token and an unknown member.
  void configure(const std::string& apiUrl, const std::string& token = kSandboxToken) const;
  std::filesystem::path configFile() const { return configFileURL(home.path()); }
  // The run's SyncError message, or "(succeeded)".
  static std::string failure(const SyncSettings& settings);

  TempDir home;
  SqliteFixture db;
};

}  // namespace vantorel::test
