// The program's standard output and error, and the journal priority that each line carries.
#pragma once

#include <exception>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>

namespace vantorel {

// A stream buffer that writes to a file descriptor and keeps the errno of its first failed
// write, so that a mode can say why its output was lost. After a failure it writes nothing
// more. Flushes what it holds when it goes.
class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd);
  ~DescriptorOutput() override;
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

  // The errno of the first write that failed or wrote nothing, 0 while none has.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type ch) override;
  int sync() override;

 private:
  bool drain();

  int fd_;
  int error_ = 0;
  char buffer_[4096];
};

// Where the one-line outcomes go. When a stream is connected to the systemd journal, every
// line written to it begins with the priority prefix that journald reads and strips: "<6>"
// (info) for success on `out`, "<3>" (error) for failure and "<4>" (warning) for a warning
// on `err`. Elsewhere (a terminal, a
// file, a pipe) lines are written as they are.
struct Console {
  std::ostream& out;
  std::ostream& err;
  bool outIsJournal = false;
  bool errIsJournal = false;
  // The buffer behind `out` when it writes to a descriptor, for the cause of a failed write.
  const DescriptorOutput* outFile = nullptr;

  // Writes `text` and a newline to `out` and flushes it.
  void success(const std::string& text) const;
  // Writes `text` and a newline to `err` and flushes it.
  void failure(const std::string& text) const;
  // The same for something that went wrong beside a success: a warning to the journal.
  void warning(const std::string& text) const;
  // The end of every mode that prints: flushes `out`, and when any write to it failed or
  // was cut short, writes "write error: " and the cause (strerror of the failed write) to
  // `err` and returns 1. Otherwise returns `status`.
  int finish(int status) const;
};

// The failure of every mode that runs the sync or reads the store: writes "Sync failed: "
// and the error's description (describeError) to the console's error stream; returns the
// exit status, 1.
int printSyncFailure(const Console& console, const std::exception& error);

// Standard output (through a DescriptorOutput on descriptor 1) and std::cerr, each marked as the
// journal when JOURNAL_STREAM names its descriptor (1 or 2). For the modes that print, and
// called before they write anything: it sets SIGPIPE to be ignored for the rest of the process,
// so that a write to a pipe whose reader has gone fails with EPIPE, which finish() reports,
// instead of ending the process without a word. Main thread only.
Console standardConsole();

// True when `journalStream` is "DEVICE:INODE" in decimal and names the file that `fd` is
// open on, as systemd sets JOURNAL_STREAM for a service whose output goes to the journal.
// False for anything else: unset, malformed, another file, or a closed descriptor.
bool isJournalStream(int fd, const std::optional<std::string>& journalStream);

}  // namespace vantorel
