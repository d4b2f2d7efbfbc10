// The short relative phrase for an instant ("5 min. ago", "in 2 hr."), with ICU.
#pragma once

#include <cstdint>
#include <string>

namespace vantorel {

// Describes `instant` relative to `now` (both epoch seconds) in the short numeric style of
// `locale` (an ICU locale name; empty means the user's locale from the environment), in the
// largest calendar unit that fits: seconds, minutes, hours, days, weeks, months or years,
// truncated toward `now`. An instant at or before `now` reads as past. Where ICU has no
// relative-time data for the locale (the root locale, an empty LANG, eo, nds_DE …), the
// phrase is English, as in the C locale. Never throws; on an ICU failure the result is empty.
std::string relativeDateTimePhrase(std::int64_t instant, std::int64_t now,
                                   const std::string& locale = {});

}  // namespace vantorel
