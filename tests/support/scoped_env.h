// One environment variable set or unset for a test, and restored afterwards.
#pragma once

#include <optional>
#include <string>

namespace vantorel::test {

// Sets `name` to `value` (unsets it for nullopt) until destroyed, then restores what was
// there. Calls tzset() each time, so that the C library's local time follows a change of TZ.
// Not for tests with threads of their own: the environment is the process's.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) const;

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace vantorel::test
