// The stage hook of config.json's writers: tests set it, the writers reach it.
#include "config/config_test_hook.h"

#include <mutex>

namespace vantorel::for_testing {
namespace {

std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}

std::function<void(ConfigWriteStage)>& hookSlot() {  // guarded by hookMutex()
  static std::function<void(ConfigWriteStage)> hook;
  return hook;
}

}  // namespace

void reachConfigWriteStage(ConfigWriteStage stage) {
  std::function<void(ConfigWriteStage)> hook;
  {
    std::lock_guard lock(hookMutex());
    hook = hookSlot();
  }
  if (hook) hook(stage);
}

void setConfigWriteHook(std::function<void(ConfigWriteStage)> hook) {
  std::lock_guard lock(hookMutex());
  hookSlot() = std::move(hook);
}

}  // namespace vantorel::for_testing
