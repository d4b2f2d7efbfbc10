// --set-token: read, trim and check the token, then store it as the token dialog does.
#include "app/set_token.h"

#include "app/token_input.h"
#include "base/sync_error.h"
#include "config/defaults.h"
#include "config/pairing.h"
#include "config/settings.h"
#include "config/token_words.h"

namespace vantorel {
namespace {

constexpr const char* kSaveFailed = "Could not save the token: ";

// Why a token with `fault` cannot be stored, or empty when it has none.
std::string refusal(std::optional<TokenFault> fault, const std::string& connectPage) {
  if (!fault) return {};
  return tokenFaultText(*fault, TokenFaultPlace::kSetToken, connectPage);
}

}  // namespace

int runSetToken(const std::filesystem::path& configFile, const std::string& defaultApiUrl,
                int inputFd, const Console& console) {
  const std::string connectPage = defaultApiUrl + kConnectPath;
  std::optional<std::filesystem::path> kept;
  try {
    // The longest token with room for a line break and spaces around it: the limit is the
    // trimmed token's, and a line without end is still refused after a few KiB.
    const auto line = readFirstLine(
        inputFd, kMaxTokenInputBytes,
        "Paste the sync token from " + connectPage + " (it is not shown): ", console.err);
    if (!line) {
      console.failure(kSaveFailed + tokenFaultText(TokenFault::kTooLong, TokenFaultPlace::kSetToken,
                                                   connectPage));
      return 1;
    }
    const EnteredToken entered = tokenFromInput(*line);
    if (const std::string reason = refusal(entered.fault, connectPage); !reason.empty()) {
      console.failure(kSaveFailed + reason);
      return 1;
    }
    kept = storePairedToken(configFile, entered.token, defaultApiUrl);
  } catch (const std::exception& error) {
    console.failure(kSaveFailed + describeError(error));
    return 1;
  }
  if (kept) {
    console.failure("The configuration file could not be read; it is kept as " + kept->string() +
                    ", and a new one holds the token.");
  }
  console.success("Token saved.");
  return console.finish(0);
}

}  // namespace vantorel
