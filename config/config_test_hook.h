// A seam for tests in config.json's writers: the points where a test may pause a writer.
#pragma once

#include <functional>

namespace vantorel::for_testing {

// Where a writer (updateConfig or writeConfig) is when the hook is called.
enum class ConfigWriteStage {
  kLockBusy,  // another writer holds the lock; this one is about to wait for it
  kRead,      // updateConfig holds the lock and has read the file; the change and write follow
};

// Calls `hook` on the writer's thread at each stage of every later write; an empty function
// removes it. For tests only: nothing else sets it. The hook may block (that is its use),
// and must not write the configuration itself.
void setConfigWriteHook(std::function<void(ConfigWriteStage)> hook);

// Calls the hook, when one is set, with `stage`: the writers call this at each stage.
void reachConfigWriteStage(ConfigWriteStage stage);

}  // namespace vantorel::for_testing
