// SyncError: the one error type whose message is meant for the user.
#pragma once

#include <exception>
#include <string>

namespace vantorel {

// What kind of trouble stopped a run, as far as the user can act on it. Set where the
// failure is found, from values (a status, libcurl's error code), never read back out of a
// message; the message stays the whole description.
enum class FailureClass {
  kUnknown,        // nothing more is known than the message
  kNoNetwork,      // no route to any network, or no name could be looked up
  kServerDown,     // the server refused, could not be reached, or did not answer in time
  kTokenRefused,   // the service answered 401 or 403: it did not accept the token
  kRateLimited,    // the service answered 429
  kServerError,    // the service answered 5xx
  kProxy,          // the proxy on the way failed
  kCertificate,    // the server's certificate was not trusted
  kNotTheService,  // something answered, but not as the service does (a page, a redirect)
  kNoToken,        // no usable token is configured
  kDatabase,       // the recorder's database is missing or could not be read
  kConfiguration,  // the configuration names an address that cannot be used
};

// A failure with a complete user-facing message; its description is the message itself.
class SyncError : public std::exception {
 public:
  explicit SyncError(std::string message, FailureClass failureClass = FailureClass::kUnknown)
      : message_(std::move(message)), failureClass_(failureClass) {}
  const std::string& message() const noexcept { return message_; }
  FailureClass failureClass() const noexcept { return failureClass_; }
  const char* what() const noexcept override;

 private:
  std::string message_;
  FailureClass failureClass_;
};

// The description shown to the user for any error: a SyncError's message, or what()
// of any other exception.
std::string describeError(const std::exception& error);

// A SyncError's class; kUnknown for any other exception.
FailureClass failureClassOf(const std::exception& error);

}  // namespace vantorel
