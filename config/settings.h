// What config.json holds, as values: read once, handed around, and the one rule for a token.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// The longest text that can be a sync token, in bytes: far above any real one.
inline constexpr std::size_t kMaxTokenBytes = 4096;

// The service's upload path below the API base URL.
inline constexpr const char* kIngestPath = "/api/ingest";

// Why a text is not a sync token.
enum class TokenFault {
  kEmpty,         // no text at all
  kNotPlainText,  // a control character (it would split the upload's header) or invalid UTF-8
  kTooLong,       // more than kMaxTokenBytes bytes
};

// The one rule for a sync token, wherever one is entered, shown or sent: nothing when
// `token` is one, else why not. Each caller words the fault in its own message.
std::optional<TokenFault> tokenFault(std::string_view token);

// The most bytes of typed or pasted text that are judged as a token: the longest token with
// room for a line break (CR LF) and white space around it. Whoever reads such text may stop
// here, since anything longer is refused whatever it holds.
inline constexpr std::size_t kMaxTokenInputBytes = kMaxTokenBytes + 64;

// A typed or pasted token as it is judged and stored.
struct EnteredToken {
  std::string token;                // the text without the white space and line breaks at
                                    // its ends
  std::optional<TokenFault> fault;  // why `token` cannot be stored; nothing when it can
};

// `text` as a token, by the one rule: the byte limit holds for the trimmed token, so the
// longest token pasted with a line break or spaces around it is taken. Text longer than
// kMaxTokenInputBytes is kTooLong. Text that is not UTF-8 is left as it is, so that the
// rule refuses it rather than a repaired copy.
EnteredToken tokenFromInput(const std::string& text);

// The inserted counts of the last sync, each nothing when it is missing or not a number.
struct InsertedCounts {
  std::optional<std::int64_t> daily, sleep, workouts;
};

// The record of the last successful sync.
struct LastSync {
  std::optional<std::int64_t> at;          // epoch seconds; nothing when it cannot be read
  std::optional<InsertedCounts> inserted;  // nothing when no counts were recorded
};

// The members of config.json that the program reads, from one read of the file.
struct ConfigSnapshot {
  std::string token;       // the stored token; empty when there is none or it is not text
  std::string apiBaseUrl;  // the configured apiUrl when it is text (an empty one too), else
                           // the default; trailing "/" characters removed
  std::optional<LastSync> lastSync;  // nothing when no sync is recorded
  // Why the file is there but could not be used (readConfigExplained); empty when it was
  // read or is missing.
  std::string unreadable;

  // apiBaseUrl followed by kIngestPath.
  std::string ingestUrl() const;

  // The settings in `configFile` (readConfig: a missing or unreadable file reads as empty),
  // with `defaultApiUrl` where it names no API URL. Never throws.
  static ConfigSnapshot read(const std::filesystem::path& configFile,
                             const std::string& defaultApiUrl);
};

// Replaces only `lastSync` in the configuration as it is at the write (updateConfig), with
// `at` in ISO-8601 form and the three counts; the rest stays. Writes nothing, and returns
// false, when the file is missing or unreadable then; true once written. Waits at most
// `lockWait` for another writer. Throws std::system_error as updateConfig does.
bool writeLastSync(const std::filesystem::path& configFile, std::int64_t at, std::int64_t daily,
                   std::int64_t sleep, std::int64_t workouts, std::chrono::milliseconds lockWait);

// A successful sync that config.json could not take, as the note beside the tray app's lock
// keeps it for --status: its lastSync record and why it was not recorded.
struct UnrecordedSync {
  LastSync lastSync;
  std::string reason;
};

// Writes the note at `note` as writeConfig writes a file: {"config": `configFile`, "lastSync":
// the record that writeLastSync would have written, "reason": `reason`}. The runtime folder
// that holds the note is the user's, and another HOME's configuration shares it: the note
// names the configuration whose sync it tells of. Throws as writeConfig does.
void writeUnrecordedSync(const std::filesystem::path& note, const std::filesystem::path& configFile,
                         std::int64_t at, std::int64_t daily, std::int64_t sleep,
                         std::int64_t workouts, const std::string& reason);

// The note at `note` when it tells of a sync with `configFile`; nothing when there is none,
// it cannot be read, or it names another configuration. Never throws.
std::optional<UnrecordedSync> readUnrecordedSync(const std::filesystem::path& note,
                                                 const std::filesystem::path& configFile);

// Removes the note at `note` when it tells of a sync with `configFile` (a later success was
// recorded there); a note of another configuration stays, even one written meanwhile (the
// removal holds the note's writers' lock, waiting for it at most two seconds). Best effort;
// never throws.
void removeUnrecordedSync(const std::filesystem::path& note,
                          const std::filesystem::path& configFile);

}  // namespace vantorel
