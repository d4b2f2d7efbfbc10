// The program's standard output and error, and the journal priority that each line carries.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace vantorel {

// Where the one-line outcomes go. When a stream is connected to the systemd journal, every
// line written to it begins with the priority prefix that journald reads and strips: "<6>"
// (info) for success on `out`, "<3>" (error) for failure on `err`. Elsewhere (a terminal, a
// file, a pipe) lines are written as they are.
struct Console {
  std::ostream& out;
  std::ostream& err;
  bool outIsJournal = false;
  bool errIsJournal = false;

  // Writes `text` and a newline to `out` and flushes it.
  void success(const std::string& text) const;
  // Writes `text` and a newline to `err` and flushes it.
  void failure(const std::string& text) const;
};

// std::cout and std::cerr, each marked as the journal when JOURNAL_STREAM names its
// descriptor (1 or 2).
Console standardConsole();

// True when `journalStream` is "DEVICE:INODE" in decimal and names the file that `fd` is
// open on, as systemd sets JOURNAL_STREAM for a service whose output goes to the journal.
// False for anything else: unset, malformed, another file, or a closed descriptor.
bool isJournalStream(int fd, const std::optional<std::string>& journalStream);

}  // namespace vantorel
