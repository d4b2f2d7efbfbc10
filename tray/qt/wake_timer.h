// The tray app's repeating timer, kept to the wall clock across the machine's sleep.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

#include "tray/qt/wake_watch.h"
#include "tray/ui_layer.h"

namespace vantorel {

// Ticks every `interval`. A QTimer counts monotonic time, which stops while the machine
// sleeps: without help a tick that fell due during a sleep would come up to one interval
// after the wake. So when the machine goes to sleep or wakes up (WakeWatch), the timer looks
// at the wall clock: a tick that fell due meanwhile fires now, once, and the next one
// interval later; otherwise the next tick keeps its wall-clock time. Main thread only.
class WakeAwareTimer : public Timer {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  WakeAwareTimer(std::chrono::seconds interval, std::function<void()> tick,
                 WallClock now = &std::chrono::system_clock::now);

  // What the wake watch calls; public for tests.
  void checkSchedule();

 private:
  void fire();
  void scheduleIn(std::chrono::milliseconds delay);

  std::chrono::seconds interval_;
  std::function<void()> tick_;
  WallClock now_;
  std::chrono::system_clock::time_point dueAt_;
  QTimer timer_;
  WakeWatch wake_;
};

}  // namespace vantorel
