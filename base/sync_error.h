// SyncError: the one error type whose message is meant for the user.
#pragma once

#include <exception>
#include <string>

namespace vantorel {

// A failure with a complete user-facing message; its description is the message itself.
class SyncError : public std::exception {
 public:
  explicit SyncError(std::string message) : message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override;

 private:
  std::string message_;
};

// The description shown to the user for any error: a SyncError's message, or what()
// of any other exception.
std::string describeError(const std::exception& error);

}  // namespace vantorel
