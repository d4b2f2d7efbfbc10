// config.json: location, reading, and the atomic owner-only write.
#include "config/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/json_util.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using test::permissionBits;
using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(Config, FileLivesUnderHomeDotConfig) {
  EXPECT_EQ(configFileURL("/home/ann"), "/home/ann/.config/vantorel/config.json");
}

TEST(Config, FirstWriteCreatesOwnerOnlyDirectoriesAndFile) {
  TempDir home;
  const auto file = configFileURL(home.path());
  EXPECT_FALSE(readConfig(file));
  writeConfig({{"token", "vth_1"}}, file);
  EXPECT_EQ(permissionBits(home / ".config/vantorel"), 0700u);
  EXPECT_EQ(permissionBits(home / ".config"), 0700u);
  EXPECT_EQ(permissionBits(file), 0600u);
  EXPECT_EQ(readConfig(file), ConfigDictionary({{"token", "vth_1"}}));
}

TEST(Config, UnreadableContentReadsAsAbsent) {
  const std::string deep(100000, '[');
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"array", "[1,2]"},
      {"bare string", "\"token\""},
      {"invalid", "{\"token\": "},
      {"empty file", ""},
      {"invalid UTF-8", "{\"token\": \"\xff\"}"},
      {"deep nesting", "{\"x\":" + deep + std::string(100000, ']') + "}"},
      {"deep unterminated", deep},
  };
  for (const auto& c : cases) {
    TempDir home;
    const auto file = configFileURL(home.path());
    writeFile(file, c.text);
    EXPECT_FALSE(readConfig(file)) << c.name;
  }
}

TEST(Config, EmptyObjectReadsAsEmptyDictionary) {
  TempDir home;
  const auto file = configFileURL(home.path());
  writeFile(file, "{}");
  auto config = readConfig(file);
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->empty());
}

TEST(Config, WritesSortedPrettyJsonAndCarriesUnknownKeys) {
  TempDir home;
  const auto file = configFileURL(home.path());
  writeFile(file, R"({"zeta":{"y":[1,{"b":2,"a":1}],"x":null},"token":"t","apiUrl":"u"})");
  auto config = readConfig(file);
  ASSERT_TRUE(config);
  (*config)["lastSync"] = {{"inserted", {{"daily", 1}}}, {"at", "2024-03-08T22:41:05Z"}};
  writeConfig(*config, file);
  const std::string text = readFile(file);
  EXPECT_EQ(text,
            "{\n"
            "  \"apiUrl\": \"u\",\n"
            "  \"lastSync\": {\n"
            "    \"at\": \"2024-03-08T22:41:05Z\",\n"
            "    \"inserted\": {\n"
            "      \"daily\": 1\n"
            "    }\n"
            "  },\n"
            "  \"token\": \"t\",\n"
            "  \"zeta\": {\n"
            "    \"x\": null,\n"
            "    \"y\": [\n"
            "      1,\n"
            "      {\n"
            "        \"a\": 1,\n"
            "        \"b\": 2\n"
            "      }\n"
            "    ]\n"
            "  }\n"
            "}\n");
  EXPECT_EQ(readConfig(file), config);
}

TEST(Config, LoosePermissionsAreTightenedByTheNextWrite) {
  TempDir home;
  const auto file = configFileURL(home.path());
  writeConfig({{"token", "a"}}, file);
  ::chmod(file.c_str(), 0644);
  ::chmod(file.parent_path().c_str(), 0755);
  writeConfig({{"token", "b"}}, file);
  EXPECT_EQ(permissionBits(file), 0600u);
  EXPECT_EQ(permissionBits(file.parent_path()), 0700u);
}

TEST(Config, StaleOrPlantedTemporaryFileDoesNotRedirectTheWrite) {
  TempDir home;
  const auto file = configFileURL(home.path());
  writeConfig({{"token", "old"}}, file);
  const auto target = home / "elsewhere.json";
  writeFile(target, "untouched");
  std::filesystem::create_symlink(target, file.string() + ".tmp");
  writeConfig({{"token", "new"}}, file);
  EXPECT_EQ(readFile(target), "untouched");
  EXPECT_EQ(readConfig(file), ConfigDictionary({{"token", "new"}}));
  EXPECT_EQ(permissionBits(file), 0600u);
  EXPECT_FALSE(std::filesystem::is_symlink(file));
}

TEST(Config, FailedWriteThrowsAndLeavesNoTemporaryFileBehind) {
  TempDir home;
  const auto file = configFileURL(home.path());
  std::filesystem::create_directories(file);  // config.json is a directory: rename fails
  EXPECT_THROW(writeConfig({{"token", "x"}}, file), std::system_error);
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    EXPECT_EQ(entry.path().filename(), "config.json") << "left behind: " << entry.path();
  }

  TempDir other;
  writeFile(other / ".config", "a file where the directory should be");
  EXPECT_THROW(writeConfig({{"token", "x"}}, configFileURL(other.path())), std::system_error);
}

TEST(Config, DeeplyNestedUnknownKeyCannotCrashAWrite) {
  TempDir home;
  const auto file = configFileURL(home.path());
  writeFile(file, "{\"token\":\"t\",\"junk\":" + std::string(100000, '[') +
                      std::string(100000, ']') + "}");
  EXPECT_FALSE(readConfig(file));  // too deep counts as not valid JSON
  ConfigDictionary fresh = {{"token", "t2"}};
  writeConfig(fresh, file);
  EXPECT_EQ(readConfig(file), fresh);
}

}  // namespace
}  // namespace vantorel
