// Journal detection by JOURNAL_STREAM and the priority prefixes of sd-daemon(3).
#include "app/console.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "base/sync_error.h"
#include "config/environment.h"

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

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

DescriptorOutput::~DescriptorOutput() { drain(); }

DescriptorOutput::int_type DescriptorOutput::overflow(int_type ch) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

int DescriptorOutput::sync() { return drain() ? 0 : -1; }

// Writes out what the buffer holds, across short writes. On failure the rest is dropped:
// the stream is bad from then on, and its cause is kept.
bool DescriptorOutput::drain() {
  const char* next = pbase();
  while (error_ == 0 && next < pptr()) {
    const ssize_t count = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      error_ = count < 0 ? errno : ENOSPC;
      break;
    }
    next += count;
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  return error_ == 0;
}

void Console::success(const std::string& text) const {
  writeLines(out, outIsJournal ? "<6>" : "", text);
}

void Console::failure(const std::string& text) const {
  writeLines(err, errIsJournal ? "<3>" : "", text);
}

void Console::warning(const std::string& text) const {
  writeLines(err, errIsJournal ? "<4>" : "", text);
}

int Console::finish(int status) const {
  out.flush();
  if (!out.fail()) return status;
  const int cause = outFile ? outFile->error() : 0;
  failure(cause != 0 ? std::string("write error: ") + std::strerror(cause) : "write error");
  return 1;
}

int printSyncFailure(const Console& console, const std::exception& error) {
  console.failure("Sync failed: " + describeError(error));
  return 1;
}

Console standardConsole() {
  // Every printing mode promises "write error: CAUSE" and status 1 for lost output; a pipe
  // whose reader has gone (`vantorel-helper --status | head -0`) would otherwise kill the
  // process first, after a sync that did happen. Nothing in these modes needs the signal:
  // they start no other program that would inherit it ignored, and libcurl (set up with
  // NOSIGNAL) reports a connection that the peer closed as an error either way.
  ::signal(SIGPIPE, SIG_IGN);
  const auto journalStream = environmentValue("JOURNAL_STREAM");
  // Standard output is written through a buffer of our own, which keeps the cause of a
  // failed write; std::cout would only say that one happened.
  static DescriptorOutput standardOutput(STDOUT_FILENO);
  static std::ostream out(&standardOutput);
  return {out, std::cerr, isJournalStream(1, journalStream), isJournalStream(2, journalStream),
          &standardOutput};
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
