// The token save: the token replaced, the pairing details kept or filled in, under the lock.
#include "config/pairing.h"

#include "base/iso_time.h"
#include "config/config.h"

namespace vantorel {
namespace {

// Keeps `key` when it holds text (an empty text too); otherwise stores `fallback`.
void keepTextOr(ConfigDictionary& config, const char* key, const std::string& fallback) {
  const auto it = config.find(key);
  if (it == config.end() || !it->is_string()) config[key] = fallback;
}

}  // namespace

std::optional<std::filesystem::path> storePairedToken(const std::filesystem::path& configFile,
                                                      const std::string& token,
                                                      const std::string& defaultApiUrl) {
  // What cannot be read is still the user's: the write must not be the end of it.
  return updateConfigKeepingUnusable(
             configFile,
             [&](std::optional<ConfigDictionary> current) -> std::optional<ConfigDictionary> {
               ConfigDictionary config = current.value_or(ConfigDictionary::object());
               keepTextOr(config, "apiUrl", defaultApiUrl);
               config["token"] = token;
               keepTextOr(config, "deviceName", "Vantorel Strap");
               keepTextOr(config, "pairedAt", isoNow());
               return config;
             },
             kTokenSaveLockWait)
      .kept;
}

}  // namespace vantorel
