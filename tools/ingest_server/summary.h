// A readable text of the records the dev server has stored, for people and the demo.
#pragma once

#include <string>

#include "tools/ingest_server/record_store.h"

namespace vantorel::devserver {

// Three small tables (daily, sleep, workouts) with a heading and a count each; null values
// show as "-", an empty section as "(none)".
std::string summaryText(const StoredRecords& records);

}  // namespace vantorel::devserver
