// Reading one line from standard input, with the terminal's echo off and signal-safe restore.
#include "app/token_input.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <system_error>

namespace vantorel {
namespace {

// The signals that end or stop a process waiting at a terminal.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

// What the signal handler needs. Written only while no handler of ours is installed.
int gTerminal = -1;
termios gShown{};   // the terminal's settings as found
termios gHidden{};  // the same without echo

extern "C" void putBackAndRedeliver(int signal) {
  const int savedErrno = errno;
  ::tcsetattr(gTerminal, TCSANOW, &gShown);
  struct sigaction standard {
  }, ours{};
  standard.sa_handler = SIG_DFL;
  ::sigemptyset(&standard.sa_mask);
  ::sigaction(signal, &standard, &ours);
  // The signal is blocked while its handler runs: raise it, then let it through, so that it
  // takes its default action (ending or stopping the process) right here.
  ::raise(signal);
  sigset_t just;
  ::sigemptyset(&just);
  ::sigaddset(&just, signal);
  ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
  // Only a stop comes back here, once the process is continued: hide the input again.
  ::sigaction(signal, &ours, nullptr);
  ::tcsetattr(gTerminal, TCSANOW, &gHidden);
  errno = savedErrno;
}

// Echo off for as long as it lives, with handlers that put the terminal back on a signal.
class HiddenInput {
 public:
  explicit HiddenInput(int fd) {
    if (::tcgetattr(fd, &gShown) != 0)
      throw std::system_error(errno, std::generic_category(),
                              "Could not read the terminal's settings");
    gTerminal = fd;
    gHidden = gShown;
    gHidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    gHidden.c_lflag |= ECHONL;  // Return still moves to the next line
    struct sigaction handler {};
    handler.sa_handler = putBackAndRedeliver;
    handler.sa_flags = SA_RESTART;
    ::sigemptyset(&handler.sa_mask);
    for (const int signal : kSignals) ::sigaddset(&handler.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], &handler, &previous_[i]);
    }
    // Discards what was typed before the prompt: it has been shown already.
    if (::tcsetattr(fd, TCSAFLUSH, &gHidden) != 0) {
      const int error = errno;
      restore();
      throw std::system_error(error, std::generic_category(), "Could not hide the input");
    }
  }
  ~HiddenInput() { restore(); }
  HiddenInput(const HiddenInput&) = delete;
  HiddenInput& operator=(const HiddenInput&) = delete;

 private:
  void restore() noexcept {
    ::tcsetattr(gTerminal, TCSANOW, &gShown);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
  }

  struct sigaction previous_[std::size(kSignals)]{};
};

// Reads no more than `limit` + 1 bytes of a line, so that input without a line break (a
// binary file, /dev/zero) is refused after a few KiB instead of filling the memory.
std::optional<std::string> readLine(int fd, std::size_t limit) {
  std::string line;
  char buffer[4096];
  for (;;) {
    const std::size_t wanted = std::min(sizeof buffer, limit + 1 - line.size());
    const ssize_t count = ::read(fd, buffer, wanted);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      throw std::system_error(errno, std::generic_category(), "Could not read standard input");
    }
    const std::string_view chunk(buffer, static_cast<std::size_t>(count));
    const auto end = chunk.find('\n');
    line.append(chunk.substr(0, end));
    if (line.size() > limit) return std::nullopt;
    if (count == 0 || end != std::string_view::npos) return line;
  }
}

}  // namespace

std::optional<std::string> readFirstLine(int fd, std::size_t limit, const std::string& prompt,
                                         std::ostream& promptStream) {
  if (!::isatty(fd)) return readLine(fd, limit);
  const HiddenInput hidden(fd);
  promptStream << prompt << std::flush;
  return readLine(fd, limit);
}

}  // namespace vantorel
