// Journal detection by JOURNAL_STREAM and the priority prefixes of sd-daemon(3).
#include "app/console.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <iostream>

#include "config/system.h"

namespace vantorel {
namespace {

// `text` with `prefix` in front of each of its lines: journald reads the priority per line.
void writeLines(std::ostream& stream, const std::string& prefix, const std::string& text) {
  std::string::size_type begin = 0;
  for (;;) {
    const auto end = text.find('\n', begin);
    stream << prefix << text.substr(begin, end == std::string::npos ? end : end - begin) << "\n";
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  stream << std::flush;
}

// The decimal number that fills `text` exactly.
std::optional<std::uintmax_t> wholeNumber(std::string_view text) {
  std::uintmax_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  return value;
}

}  // namespace

void Console::success(const std::string& text) const {
  writeLines(out, outIsJournal ? "<6>" : "", text);
}

void Console::failure(const std::string& text) const {
  writeLines(err, errIsJournal ? "<3>" : "", text);
}

Console standardConsole() {
  const auto journalStream = environmentValue("JOURNAL_STREAM");
  return {std::cout, std::cerr, isJournalStream(1, journalStream),
          isJournalStream(2, journalStream)};
}

bool isJournalStream(int fd, const std::optional<std::string>& journalStream) {
  if (!journalStream) return false;
  const std::string_view text = *journalStream;
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const auto device = wholeNumber(text.substr(0, colon));
  const auto inode = wholeNumber(text.substr(colon + 1));
  struct stat status {};
  if (!device || !inode || ::fstat(fd, &status) != 0) return false;
  return static_cast<std::uintmax_t>(status.st_dev) == *device &&
         static_cast<std::uintmax_t>(status.st_ino) == *inode;
}

}  // namespace vantorel
