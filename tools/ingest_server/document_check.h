// The shape check of an upload document: the envelope's keys and each record's keys and types.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vantorel::devserver {

// The first problem of `document` as a short text naming where it is (for example
// `daily[2].rhr must be a double or null, not an integer`), or nullopt when the document
// has exactly the keys "daily", "sleep", "workouts" and "timezone", each record has
// exactly its own keys, and every value has its JSON type. Integers and doubles are told
// apart as they were written: 67 is an integer, 67.0 a double.
std::optional<std::string> documentProblem(const nlohmann::json& document);

}  // namespace vantorel::devserver
