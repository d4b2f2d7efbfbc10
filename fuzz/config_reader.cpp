// Fuzz target: readConfig on a file holding the input, then writeConfig of what it read.
#include <sys/stat.h>

#include <fstream>

#include "base/json.h"
#include "base/kept_numbers.h"
#include "config/config.h"
#include "fuzz/fuzz_support.h"

namespace {

unsigned mode(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Nesting depth of a parsed value, which is shallow here (the reader limits it).
int depth(const nlohmann::json& value) {
  if (!value.is_structured()) return 0;
  int deepest = 0;
  for (const auto& child : value) deepest = std::max(deepest, depth(child));
  return deepest + 1;
}

// Whether `value` holds a number kept as written (see parseKeepingNumbers).
bool holdsKeptNumber(const nlohmann::json& value) {
  if (value.is_binary()) {
    return value.get_binary().has_subtype() &&
           value.get_binary().subtype() == vantorel::kKeptNumberSubtype;
  }
  if (!value.is_structured()) return false;
  for (const auto& child : value) {
    if (holdsKeptNumber(child)) return true;
  }
  return false;
}

// True when the standard parser refuses `text` for a number beyond its range (which
// parseKeepingNumbers keeps as written) rather than for its syntax. A kept number may still be gone
// from the value read, for example under a key that a later duplicate replaced.
bool refusedForItsNumberRange(const std::string& text) {
  try {
    (void)nlohmann::json::parse(text);
    return false;
  } catch (const nlohmann::json::out_of_range&) {
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorel;
  using fuzz::fail;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto input = fuzz::scratchDirectory() / "input.json";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out << text;
  }
  const auto config = readConfig(input);

  // Whatever the standard parser takes as an object within the depth limit is read whole,
  // except a text with a NUL byte, where the standard parser stops reading. Numbers that the
  // standard parser cannot hold are kept as written: it refuses one beyond the double range,
  // which reads as a kept number, and an integer beyond 64 bits comes back from the written
  // text as the parser's double.
  const bool hasNul = text.find('\0') != std::string::npos;
  const auto reference = nlohmann::json::parse(text, nullptr, false);
  const bool readable = !hasNul && !reference.is_discarded() && reference.is_object() &&
                        depth(reference) <= kMaxJsonDepth;
  if (hasNul && config) fail("readConfig took a text with a NUL byte");
  if (readable && !config) fail("readConfig refused what the JSON parser reads");
  if (!readable && config && !holdsKeptNumber(*config) && !refusedForItsNumberRange(text)) {
    fail("readConfig read what the JSON parser refuses");
  }
  if (!config) return 0;
  if (readable && nlohmann::json::parse(dumpKeepingNumbers(*config, -1)) != reference) {
    fail("readConfig changed the value");
  }

  const auto file = fuzz::scratchDirectory() / "home" / ".config" / "vantorel" / "config.json";
  try {
    writeConfig(*config, file);
  } catch (const std::exception& error) {
    fail(std::string("writeConfig threw: ") + error.what());
  }
  const auto reread = readConfig(file);
  if (!reread) fail("a written configuration does not read back");
  // Non-finite numbers have no JSON form and come back as null; compare the texts.
  if (dumpKeepingNumbers(*reread, -1) != dumpKeepingNumbers(*config, -1))
    fail("the configuration changed in a write");
  if (mode(file) != 0600 || mode(file.parent_path()) != 0700) fail("wrong permissions");
  return 0;
}
