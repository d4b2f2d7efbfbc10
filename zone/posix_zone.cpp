// POSIX TZ rule texts: the parser, each year's two changes, and the table of offsets they make.
#include "zone/posix_zone.h"

#include <absl/time/time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/iso_time.h"

namespace vantorel {
namespace {

constexpr std::int64_t kDaySeconds = 86400;
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2100;

// The date of one change and its local time of day.
struct ChangeRule {
  enum class Kind { kJulianNoLeap, kDayOfYear, kWeekdayOfMonth } kind = Kind::kWeekdayOfMonth;
  int day = 0;  // Jn: 1..365; n: 0..365; M: weekday 0..6 (Sunday 0)
  int month = 0;
  int week = 0;  // 1..5, 5 meaning the last
  std::int64_t seconds = 2 * 3600;
};

struct PosixRule {
  std::string stdName, dstName;
  std::int64_t stdOffset = 0, dstOffset = 0;  // seconds east of Greenwich
  bool hasDst = false;
  bool datesGiven = false;  // false: the default rules apply
  ChangeRule start, end;    // into and out of daylight time
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool done() const { return pos_ >= text_.size(); }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }

  // Three or more letters, or three or more letters, digits and signs between < and >.
  std::optional<std::string> name() {
    const std::size_t from = pos_;
    while (isLetter(peek())) ++pos_;
    if (pos_ - from >= 3) return std::string(text_.substr(from, pos_ - from));
    pos_ = from;
    if (!take('<')) return std::nullopt;
    const std::size_t inner = pos_;
    while (isLetter(peek()) || isDigit(peek()) || peek() == '+' || peek() == '-') ++pos_;
    const std::size_t length = pos_ - inner;
    if (length < 3 || !take('>')) return std::nullopt;
    return std::string(text_.substr(inner, length));
  }

  // Up to nine digits.
  std::optional<std::int64_t> number() {
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (isDigit(peek()) && digits < 9) {
      value = value * 10 + (text_[pos_++] - '0');
      ++digits;
    }
    if (digits == 0 || isDigit(peek())) return std::nullopt;
    return value;
  }

  // hh[:mm[:ss]] as hours, minutes and seconds.
  std::optional<std::array<std::int64_t, 3>> clock() {
    std::array<std::int64_t, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0 && !(peek() == ':' && pos_ + 1 < text_.size() && isDigit(text_[pos_ + 1]))) break;
      if (i > 0) ++pos_;
      const auto value = number();
      if (!value) return std::nullopt;
      parts[i] = *value;
    }
    return parts;
  }

 private:
  static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// [+-]hh[:mm[:ss]] west of Greenwich, as seconds east; clamped as the C library clamps.
std::optional<std::int64_t> readOffset(Reader& in) {
  const bool east = in.peek() == '-';
  if (!in.take('-')) in.take('+');
  const auto clock = in.clock();
  if (!clock) return std::nullopt;
  const std::int64_t seconds = std::min<std::int64_t>((*clock)[0], 24) * 3600 +
                               std::min<std::int64_t>((*clock)[1], 59) * 60 +
                               std::min<std::int64_t>((*clock)[2], 59);
  return east ? seconds : -seconds;
}

std::optional<ChangeRule> readChange(Reader& in) {
  ChangeRule rule;
  if (in.take('M')) {
    std::array<std::int64_t, 3> fields{};  // month, week, weekday
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const auto field = (i == 0 || in.take('.')) ? in.number() : std::nullopt;
      if (!field) return std::nullopt;
      fields[i] = *field;
    }
    const auto [month, week, weekday] = fields;
    if (month < 1 || month > 12 || week < 1 || week > 5 || weekday > 6) return std::nullopt;
    rule = {ChangeRule::Kind::kWeekdayOfMonth, static_cast<int>(weekday), static_cast<int>(month),
            static_cast<int>(week)};
  } else {
    const bool julian = in.take('J');
    const auto day = in.number();
    if (!day || *day > 365 || (julian && *day == 0)) return std::nullopt;
    rule.kind = julian ? ChangeRule::Kind::kJulianNoLeap : ChangeRule::Kind::kDayOfYear;
    rule.day = static_cast<int>(*day);
  }
  if (in.take('/')) {
    const bool negative = in.peek() == '-';
    if (!in.take('-')) in.take('+');
    const auto clock = in.clock();
    // Times of day run from -167 to 167 hours, so that a change can fall on another day.
    if (!clock || (*clock)[0] > 167 || (*clock)[1] > 59 || (*clock)[2] > 59) return std::nullopt;
    const std::int64_t seconds = (*clock)[0] * 3600 + (*clock)[1] * 60 + (*clock)[2];
    rule.seconds = negative ? -seconds : seconds;
  }
  return rule;
}

std::optional<PosixRule> parseRule(std::string_view text) {
  Reader in(text);
  PosixRule rule;
  auto stdName = in.name();
  if (!stdName) return std::nullopt;
  const auto stdOffset = readOffset(in);
  if (!stdOffset) return std::nullopt;
  rule.stdName = std::move(*stdName);
  rule.stdOffset = *stdOffset;
  if (in.done()) return rule;
  auto dstName = in.name();
  if (!dstName) return std::nullopt;
  rule.hasDst = true;
  rule.dstName = std::move(*dstName);
  rule.dstOffset = rule.stdOffset + 3600;
  if (in.peek() != ',' && !in.done()) {
    const auto dstOffset = readOffset(in);
    if (!dstOffset) return std::nullopt;
    rule.dstOffset = *dstOffset;
  }
  if (in.done() || (in.take(',') && in.done())) {
    rule.start = {ChangeRule::Kind::kWeekdayOfMonth, 0, 3, 2};
    rule.end = {ChangeRule::Kind::kWeekdayOfMonth, 0, 11, 1};
    return rule;
  }
  const auto start = readChange(in);
  const auto end = in.take(',') ? readChange(in) : std::nullopt;
  if (!start || !end || !in.done()) return std::nullopt;
  rule.datesGiven = true;
  rule.start = *start;
  rule.end = *end;
  return rule;
}

// The instant of `change` in `year`, whose local time of day counts from `offset`.
std::int64_t changeInstant(const ChangeRule& change, std::int64_t year, std::int64_t offset) {
  std::int64_t days = daysFromCivil(year, 1, 1);
  switch (change.kind) {
    case ChangeRule::Kind::kJulianNoLeap:  // February 29 is never counted
      days += change.day - 1 + (change.day >= 60 && isLeapYear(year));
      break;
    case ChangeRule::Kind::kDayOfYear:
      days += change.day;
      break;
    case ChangeRule::Kind::kWeekdayOfMonth: {
      const std::int64_t first = daysFromCivil(year, change.month, 1);
      const int firstWeekday = static_cast<int>(((first % 7) + 11) % 7);  // 1970-01-01: Thursday
      int day = (change.day - firstWeekday + 7) % 7;
      for (int week = 1;
           week < change.week && day + 7 < static_cast<int>(daysInMonth(year, change.month));
           ++week) {
        day += 7;
      }
      days = first + day;
      break;
    }
  }
  return days * kDaySeconds + change.seconds - offset;
}

// The spans of daylight time from 1970 to the end of 2100, adjoining spans joined: within
// each UTC year, the time from the start change to the end change, or outside the span
// from the end change to the start change when the end comes first in the year.
std::vector<std::pair<std::int64_t, std::int64_t>> daylightSpans(const PosixRule& rule) {
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;
  auto add = [&spans](std::int64_t from, std::int64_t to) {
    if (from >= to) return;
    if (!spans.empty() && from <= spans.back().second) {
      spans.back().second = std::max(spans.back().second, to);
    } else {
      spans.emplace_back(from, to);
    }
  };
  for (int year = kFirstYear; year <= kLastYear; ++year) {
    const std::int64_t yearStart = daysFromCivil(year, 1, 1) * kDaySeconds;
    const std::int64_t yearEnd = daysFromCivil(year + 1, 1, 1) * kDaySeconds;
    const std::int64_t into = changeInstant(rule.start, year, rule.stdOffset);
    const std::int64_t outOf = changeInstant(rule.end, year, rule.dstOffset);
    if (into <= outOf) {
      add(std::max(into, yearStart), std::min(outOf, yearEnd));
    } else {
      add(yearStart, std::min(outOf, yearEnd));
      add(std::max(into, yearStart), yearEnd);
    }
  }
  return spans;
}

// The GNU C library takes the dates of a rule without any from the default-rules zone file
// and moves each of its changes: a change into daylight time by the difference between the
// rule's standard offset and the file's first standard offset, a change out of it by the
// rule's whole daylight offset (as of glibc 2.36). The changes land hours or a day away from
// where the rule's own offsets would put them, and every program on the system sees them
// there, so the days follow them too.
std::optional<OffsetTable> offsetsFromDefaultRules(const PosixRule& rule,
                                                   const std::filesystem::path& file) {
  absl::TimeZone zone;
  std::error_code error;
  if (!std::filesystem::exists(file, error) || !absl::LoadTimeZone(file.string(), &zone)) {
    return std::nullopt;
  }
  struct Shift {
    std::int64_t at;
    bool daylight;
  };
  std::vector<Shift> shifts;
  std::optional<std::int64_t> fileStd;
  const std::int64_t rangeEnd = daysFromCivil(kLastYear + 1, 1, 1) * kDaySeconds;
  absl::TimeZone::CivilTransition change;
  for (absl::Time at = absl::InfinitePast(); zone.NextTransition(at, &change);) {
    at = zone.At(change.to).trans;
    const std::int64_t instant = absl::ToUnixSeconds(at);
    if (instant >= rangeEnd) break;
    const absl::TimeZone::CivilInfo after = zone.At(at);
    if (!after.is_dst && !fileStd) fileStd = after.offset;
    shifts.push_back({instant, after.is_dst});
  }
  if (!fileStd) return std::nullopt;
  OffsetTable table{rule.stdOffset, {}};
  bool daylight = false;
  for (const Shift& shift : shifts) {
    const std::int64_t moved = shift.at + (daylight ? rule.dstOffset : rule.stdOffset - *fileStd);
    daylight = shift.daylight;
    const std::int64_t offset = daylight ? rule.dstOffset : rule.stdOffset;
    if (offset != (table.changes.empty() ? table.initialOffset : table.changes.back().offset)) {
      table.changes.push_back({moved, offset});
    }
  }
  return table;
}

}  // namespace

std::optional<OffsetTable> posixRuleOffsets(
    const std::string& text, const std::optional<std::filesystem::path>& defaultRules) {
  const std::optional<PosixRule> rule = parseRule(text);
  if (!rule) return std::nullopt;
  OffsetTable table{rule->stdOffset, {}};
  if (!rule->hasDst || rule->dstOffset == rule->stdOffset) return table;
  if (!rule->datesGiven && defaultRules) {
    if (auto fromFile = offsetsFromDefaultRules(*rule, *defaultRules)) return fromFile;
  }
  const std::int64_t rangeStart = daysFromCivil(kFirstYear, 1, 1) * kDaySeconds;
  const std::int64_t rangeEnd = daysFromCivil(kLastYear + 1, 1, 1) * kDaySeconds;
  for (const auto& [from, to] : daylightSpans(*rule)) {
    if (from <= rangeStart) {
      table.initialOffset = rule->dstOffset;
    } else {
      table.changes.push_back({from, rule->dstOffset});
    }
    if (to < rangeEnd) table.changes.push_back({to, rule->stdOffset});
  }
  return table;
}

std::optional<std::int64_t> fixedPosixOffset(const std::string& text) {
  const std::optional<PosixRule> rule = parseRule(text);
  if (!rule || rule->hasDst) return std::nullopt;
  return rule->stdOffset;
}

}  // namespace vantorel
