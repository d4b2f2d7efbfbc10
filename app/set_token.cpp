// --set-token: read, trim and check the token, then store it as the token dialog does.
#include "app/set_token.h"

#include "app/token_input.h"
#include "base/sync_error.h"
#include "base/text.h"
#include "config/pairing.h"

namespace vantorel {
namespace {

constexpr const char* kSaveFailed = "Could not save the token: ";
// Far above any sync token, and small enough that a line without end is refused at once.
constexpr std::size_t kLongestLine = 4096;

// Why `token` cannot be a sync token, or empty when it can.
std::string refusal(const std::string& token, const std::string& connectPage) {
  if (token.empty()) return "standard input held no token on its first line.";
  // Repairing would store a different token; a control character would split the upload's
  // header.
  if (!isValidUtf8(token) || hasControlCharacters(token)) {
    return "the text contains control characters or is not UTF-8, so it is not a sync "
           "token. Copy the token again from " +
           connectPage + ".";
  }
  return {};
}

}  // namespace

int runSetToken(const std::filesystem::path& configFile, const std::string& defaultApiUrl,
                int inputFd, const Console& console) {
  const std::string connectPage = defaultApiUrl + "/connect";
  try {
    const auto read = readFirstLine(
        inputFd, kLongestLine,
        "Paste the sync token from " + connectPage + " (it is not shown): ", console.err);
    if (!read) {
      console.failure(
          kSaveFailed + std::string("the first line of standard input is longer than ") +
          std::to_string(kLongestLine) +
          " bytes, so it is not a sync token. Copy the token again from " + connectPage + ".");
      return 1;
    }
    const std::string& line = *read;
    // Checked before trimming too: trimming repairs invalid UTF-8 on the way.
    const std::string token = isValidUtf8(line) ? trimWhitespaceAndNewlines(line) : line;
    if (const std::string reason = refusal(token, connectPage); !reason.empty()) {
      console.failure(kSaveFailed + reason);
      return 1;
    }
    storePairedToken(configFile, token, defaultApiUrl);
  } catch (const std::exception& error) {
    console.failure(kSaveFailed + describeError(error));
    return 1;
  }
  console.success("Token saved.");
  return console.finish(0);
}

}  // namespace vantorel
