// ICU's built-in zones, for a system without zone files of its own.
#pragma once

#include <optional>
#include <string>

#include "zone/offset_table.h"

namespace vantorel {

// Whether ICU's data has a zone of the IANA name `id`.
bool icuKnowsZone(const std::string& id);

// The offsets of ICU's zone `id` from 1970 to 2100; nullopt when ICU does not know it.
std::optional<OffsetTable> icuZoneOffsets(const std::string& id);

}  // namespace vantorel
