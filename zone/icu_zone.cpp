// ICU's zone data as a table of offsets.
#include "zone/icu_zone.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>

#include <cstdint>
#include <memory>

#include "base/iso_time.h"

namespace vantorel {
namespace {

constexpr double kFromMillis = 0;  // 1970
const double kUntilMillis = static_cast<double>(daysFromCivil(2101, 1, 1)) * 86400.0 * 1000.0;

std::int64_t offsetSeconds(const icu::TimeZone& zone, UDate at) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t raw = 0, dst = 0;
  zone.getOffset(at, false, raw, dst, status);
  return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

}  // namespace

bool icuKnowsZone(const std::string& id) {
  UErrorCode status = U_ZERO_ERROR;
  UBool systemId = false;
  icu::UnicodeString canonical;
  icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(id), canonical, systemId, status);
  return U_SUCCESS(status) && systemId;
}

std::optional<OffsetTable> icuZoneOffsets(const std::string& id) {
  if (!icuKnowsZone(id)) return std::nullopt;
  const std::unique_ptr<icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
  const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(zone.get());
  OffsetTable table{offsetSeconds(*zone, kFromMillis), {}};
  if (!basic) return table;
  icu::TimeZoneTransition transition;
  for (UDate at = kFromMillis; basic->getNextTransition(at, false, transition);) {
    at = transition.getTime();
    if (at >= kUntilMillis) break;
    const std::int64_t offset = offsetSeconds(*zone, at);
    const std::int64_t before =
        table.changes.empty() ? table.initialOffset : table.changes.back().offset;
    if (offset != before) table.changes.push_back({static_cast<std::int64_t>(at / 1000), offset});
  }
  return table;
}

}  // namespace vantorel
