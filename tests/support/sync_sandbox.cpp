// The temporary HOME and database behind fault and secrets tests.
#include "tests/support/sync_sandbox.h"

#include "base/sync_error.h"
#include "config/config.h"

namespace vantorel::test {

SyncSandbox::SyncSandbox() : db(home / "kordo.sqlite") {}

SyncSettings SyncSandbox::settings() const {
  SyncSettings s;
  s.configFile = configFile();
  s.defaultApiUrl = "https://unused.invalid";
  const std::string dbPath = db.path().string();
  s.storeOptions = [dbPath] {
    return LocalStoreOptions{dbPath, zoneNamed("Europe/Berlin"), [] { return 1797768000.0; }};
  };
  return s;
}

void SyncSandbox::configure(const std::string& apiUrl, const std::string& token) const {
  writeConfig({{"token", token}, {"apiUrl", apiUrl}, {"keep", {{"me", true}}}}, configFile());
}

std::string SyncSandbox::failure(const SyncSettings& settings) {
  try {
    performSync(settings);
  } catch (const SyncError& error) {
    return error.message();
  }
  return "(succeeded)";
}

}  // namespace vantorel::test
