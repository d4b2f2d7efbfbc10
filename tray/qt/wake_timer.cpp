// The repeating timer that looks at the wall clock when the machine sleeps or wakes.
#include "tray/qt/wake_timer.h"

#include <algorithm>

namespace vantorel {

WakeAwareTimer::WakeAwareTimer(std::chrono::seconds interval, std::function<void()> tick,
                               WallClock now)
    : interval_(interval),
      tick_(std::move(tick)),
      now_(std::move(now)),
      dueAt_(now_() + interval),
      wake_([this] { checkSchedule(); }) {
  timer_.setTimerType(Qt::VeryCoarseTimer);
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
  scheduleIn(interval_);
}

void WakeAwareTimer::fire() {
  dueAt_ = now_() + interval_;
  scheduleIn(interval_);
  tick_();  // last: the tick may run a nested event loop (an alert)
}

void WakeAwareTimer::checkSchedule() {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(dueAt_ - now_());
  if (left <= std::chrono::milliseconds::zero()) return fire();
  // Never later than one interval, should the wall clock have been set back.
  scheduleIn(std::min<std::chrono::milliseconds>(left, interval_));
}

void WakeAwareTimer::scheduleIn(std::chrono::milliseconds delay) { timer_.start(delay); }

}  // namespace vantorel
