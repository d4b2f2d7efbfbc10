// What every upload document must satisfy, whatever the database held; shared by tests and fuzzers.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace vantorel::test {

// The first broken rule of `document`, or an empty text when it has none:
// exactly the keys daily, sleep, workouts (arrays of objects) and timezone (a text); every
// record with its full key set and each value of its kind (integers as integers); nothing
// non-finite anywhere; and the compact dump parses back to an equal document.
std::string documentViolation(const nlohmann::json& document);

}  // namespace vantorel::test
