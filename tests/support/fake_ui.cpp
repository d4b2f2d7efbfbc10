// The recording fake of the tray app's user-interface layer.
#include "tests/support/fake_ui.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantorel::test {

MenuItem& FakeMenu::addItem(MenuItemSpec spec) {
  auto item = std::make_unique<FakeMenuItem>();
  item->titles = {spec.title};
  item->enabled = spec.enabled;
  item->keyEquivalent = spec.keyEquivalent;
  item->action = std::move(spec.action);
  items.push_back(std::move(item));
  return *items.back();
}

void FakeMenu::addSeparator() {
  auto item = std::make_unique<FakeMenuItem>();
  item->titles = {"-"};
  item->separator = true;
  items.push_back(std::move(item));
}

StatusItem& FakeUi::createStatusItem() {
  statusItems.push_back(std::make_unique<FakeStatusItem>());
  return *statusItems.back();
}

namespace {

// The length of UTF-8 `text` in UTF-16 code units, as a Qt field counts it.
std::size_t utf16Length(const std::string& text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;  // a lead byte begins a character
    if (byte >= 0xF0) ++units;           // beyond U+FFFF: a surrogate pair
  }
  return units;
}

}  // namespace

AlertResponse FakeUi::runModal(const AlertSpec& alert) {
  alerts.push_back(alert);
  ++modalDepth;
  if (onAlert) onAlert(alert);
  --modalDepth;
  if (responses.empty()) return {0, ""};
  AlertResponse response = responses.front();
  responses.pop_front();
  // As the real field: text beyond its maximum empties it, rather than reach the delegate.
  if (alert.field && alert.field->maxLength > 0 &&
      utf16Length(response.fieldText) > alert.field->maxLength) {
    response.fieldText.clear();
  }
  return response;
}

namespace {

// Stops its fake timer when the delegate lets go of it, as the real one does.
struct FakeTimerHandle : Timer {
  explicit FakeTimerHandle(std::shared_ptr<bool> running) : running_(std::move(running)) {}
  ~FakeTimerHandle() override { *running_ = false; }
  std::shared_ptr<bool> running_;
};

}  // namespace

std::unique_ptr<Timer> FakeUi::startRepeatingTimer(std::chrono::seconds interval,
                                                   std::function<void()> tick) {
  timers.push_back({interval, std::move(tick)});
  return std::make_unique<FakeTimerHandle>(timers.back().running);
}

void FakeUi::runInBackground(std::function<std::function<void()>()> work) {
  std::lock_guard lock(mutex_);
  background_.push_back(std::move(work));
}

void FakeUi::runBackground() {
  for (;;) {
    std::function<std::function<void()>()> work;
    {
      std::lock_guard lock(mutex_);
      if (background_.empty()) return;
      work = std::move(background_.front());
      background_.pop_front();
    }
    auto completion = work();
    std::lock_guard lock(mutex_);
    main_.push_back(std::move(completion));
  }
}

void FakeUi::drainMain() {
  for (;;) {
    std::function<void()> completion;
    {
      std::lock_guard lock(mutex_);
      if (main_.empty()) return;
      completion = std::move(main_.front());
      main_.pop_front();
    }
    completion();
  }
}

std::size_t FakeUi::pendingBackground() {
  std::lock_guard lock(mutex_);
  return background_.size();
}

void FakeUi::fireTimers() {
  // By index and copy: a tick may start a timer, which grows the list.
  const std::size_t count = timers.size();
  for (std::size_t i = 0; i < count; ++i) {
    const FakeTimer timer = timers[i];
    if (*timer.running) timer.tick();
  }
}

std::size_t FakeUi::runningTimers(std::chrono::seconds interval) const {
  return static_cast<std::size_t>(std::count_if(timers.begin(), timers.end(), [&](const auto& t) {
    return *t.running && t.interval == interval;
  }));
}

FakeMenuItem& FakeUi::item(const std::string& title) {
  for (auto& item : statusItems.at(0)->ownMenu.items) {
    if (item->title() == title) return *item;
  }
  ADD_FAILURE() << "no menu entry " << title;
  static FakeMenuItem none;
  return none;
}

void FakeUi::choose(const std::string& title) {
  FakeMenuItem& entry = item(title);
  if (entry.enabled && entry.action) entry.action();
}

void FakeUi::openMenu() {
  if (menu().aboutToShow) menu().aboutToShow();
}

void FakeUi::pressKey(char key) {
  for (auto& item : statusItems.at(0)->ownMenu.items) {
    if (item->keyEquivalent == key && item->enabled && item->action) return item->action();
  }
}

}  // namespace vantorel::test
