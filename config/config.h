// config.json: the one file that holds all lasting state (token, API URL, last sync).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantorel {

// The configuration dictionary: the whole top-level JSON object of config.json.
using ConfigDictionary = nlohmann::json;

// `home`/.config/vantorel/config.json. No side effects; the file need not exist.
std::filesystem::path configFileURL(const std::string& home);

// The whole top-level object of the file at `file`. nullopt when the file is missing or
// unreadable, is not valid JSON (or nests too deeply), or its top level is not an object.
// Never throws.
std::optional<ConfigDictionary> readConfig(const std::filesystem::path& file);

// Replaces the file at `file` with `dictionary`, pretty-printed with sorted keys. The
// directory is made 0700 and the file 0600. The new content is written to a fresh
// owner-only temporary file beside it, synced, and renamed over the old file, so readers
// see the old file or the new one, never a mixture. Throws std::system_error naming the
// failed step; the old file is then untouched.
void writeConfig(const ConfigDictionary& dictionary, const std::filesystem::path& file);

}  // namespace vantorel
