// Times the calendar set-up of one sync in a fresh process: naming the system's zone (TZ or
// /etc/localtime), reading its zone file, and the window's 14 days with their texts. Prints
// the milliseconds it took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "zone/day_calendar.h"

namespace {

double setUpMilliseconds() {
  using namespace std::chrono;
  const auto begin = steady_clock::now();
  const double now = duration<double>(system_clock::now().time_since_epoch()).count();
  const vantorel::DayCalendar calendar(vantorel::currentZone());
  std::size_t texts = 0;
  for (const vantorel::WindowDay& day : calendar.window(now)) {
    texts += calendar.dayText(static_cast<double>(day.start) + 3600).size();
  }
  const double elapsed = duration<double, std::milli>(steady_clock::now() - begin).count();
  return texts == 0 ? -1 : elapsed;
}

}  // namespace

int main() {
  std::printf("%.3f\n", setUpMilliseconds());
  return 0;
}
