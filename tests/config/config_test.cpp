// config.json: location, reading, and the atomic owner-only write.
#include "config/config.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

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
    const auto name = entry.path().filename();
    EXPECT_TRUE(name == "config.json" || name == "config.lock") << "left behind: " << name;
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

// A configuration of exactly `size` bytes of valid JSON.
std::string configOfSize(std::size_t size) {
  const std::string head = R"({"token":"t","pad":")", tail = "\"}";
  return head + std::string(size - head.size() - tail.size(), 'p') + tail;
}

TEST(Config, ReadsUpToFourMebibytesAndNoMore) {
  EXPECT_EQ(kMaxConfigBytes, 4u * 1024 * 1024);
  TempDir home;
  const auto file = configFileURL(home.path());
  writeFile(file, configOfSize(kMaxConfigBytes));
  ASSERT_TRUE(readConfig(file));
  EXPECT_EQ(readConfig(file)->at("token"), "t");
  writeFile(file, configOfSize(kMaxConfigBytes + 1));
  EXPECT_FALSE(readConfig(file));

  // What would not be read back is not written either: the old file stays.
  writeConfig({{"token", "kept"}}, file);
  EXPECT_THROW(writeConfig({{"token", std::string(kMaxConfigBytes, 'x')}}, file),
               std::system_error);
  EXPECT_EQ(readConfig(file), ConfigDictionary({{"token", "kept"}}));
}

TEST(Config, SymbolicLinkToARegularFileIsRead) {
  TempDir home;
  const auto file = configFileURL(home.path());
  writeFile(home / "real.json", R"({"token":"vth_linked"})");
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::create_symlink(home / "real.json", file);
  EXPECT_EQ(readConfig(file), ConfigDictionary({{"token", "vth_linked"}}));
}

TEST(UpdateConfig, ChangeSeesTheFileAsItIsAndDecidesWhatIsWritten) {
  TempDir home;
  const auto file = configFileURL(home.path());
  const auto wait = std::chrono::milliseconds(1000);
  std::optional<ConfigDictionary> seen = ConfigDictionary::object();
  const auto leaveAsIs = [&](std::optional<ConfigDictionary> current) {
    seen = current;
    return std::optional<ConfigDictionary>();
  };
  EXPECT_FALSE(updateConfig(file, leaveAsIs, wait));
  EXPECT_FALSE(seen);  // no file yet
  EXPECT_FALSE(std::filesystem::exists(file));

  writeConfig({{"keep", 1}, {"token", "a"}}, file);
  EXPECT_TRUE(updateConfig(
      file,
      [](std::optional<ConfigDictionary> current) {
        (*current)["token"] = "b";
        return current;
      },
      wait));
  EXPECT_EQ(readConfig(file), ConfigDictionary({{"keep", 1}, {"token", "b"}}));
  EXPECT_EQ(permissionBits(file), 0600u);

  // A change that throws writes nothing and leaves the lock free for the next writer.
  const std::string before = readFile(file);
  const auto failing = [](std::optional<ConfigDictionary>) -> std::optional<ConfigDictionary> {
    throw std::runtime_error("the change failed");
  };
  EXPECT_THROW(updateConfig(file, failing, wait), std::runtime_error);
  EXPECT_EQ(readFile(file), before);
  writeConfig({{"token", "c"}}, file);
  EXPECT_EQ(readConfig(file), ConfigDictionary({{"token", "c"}}));
}

TEST(UpdateConfig, GivesUpWhenAnotherWriterKeepsTheLockAndReadersNeverWait) {
  TempDir home;
  const auto file = configFileURL(home.path());
  writeConfig({{"token", "old"}}, file);
  const std::string before = readFile(file);
  // Another open file description stands for another process: flock keeps them apart.
  const int other = ::open(configLockFile(file).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

  bool called = false;
  const auto change = [&](std::optional<ConfigDictionary> current) {
    called = true;
    return current;
  };
  try {
    updateConfig(file, change, std::chrono::milliseconds(200));
    ADD_FAILURE() << "wrote while another writer held the lock";
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find("Another writer held the lock for more than 200 ms"),
              std::string::npos)
        << error.what();
    EXPECT_NE(std::string(error.what()).find("config.lock"), std::string::npos);
  }
  EXPECT_FALSE(called);
  EXPECT_EQ(readConfig(file), ConfigDictionary({{"token", "old"}}));
  EXPECT_EQ(readFile(file), before);

  ::close(other);
  writeConfig({{"token", "new"}}, file);
  EXPECT_EQ(readConfig(file), ConfigDictionary({{"token", "new"}}));
}

TEST(UpdateConfig, LinkInPlaceOfTheLockFileIsNotFollowed) {
  TempDir home;
  const auto file = configFileURL(home.path());
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::create_symlink(home / "planted", configLockFile(file));
  EXPECT_THROW(writeConfig({{"token", "x"}}, file), std::system_error);
  EXPECT_FALSE(std::filesystem::exists(home / "planted"));
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace vantorel
