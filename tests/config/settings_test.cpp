// config.json's members as values: the API base URL, the token rule, the last sync.
#include "config/settings.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

TEST(ConfigSnapshot, BaseUrlFromConfigurationOrDefault) {
  const std::string fallback = "https://vantorel.example";
  test::TempDir home;
  const auto file = configFileURL(home.path());
  const struct {
    nlohmann::json config;
    std::string base;
  } cases[] = {
      {{{"apiUrl", "https://api.example/v1///"}}, "https://api.example/v1"},
      {{{"apiUrl", "https://api.example/"}}, "https://api.example"},
      {{{"apiUrl", ""}}, ""},
      {{{"apiUrl", "///"}}, ""},
      {{{"apiUrl", 42}}, fallback},
      {{{"apiUrl", nullptr}}, fallback},
      {nlohmann::json::object(), fallback},
  };
  for (const auto& c : cases) {
    writeConfig(c.config, file);
    const ConfigSnapshot stored = ConfigSnapshot::read(file, fallback);
    EXPECT_EQ(stored.apiBaseUrl, c.base) << c.config.dump();
    EXPECT_EQ(stored.ingestUrl(), c.base + "/api/ingest") << c.config.dump();
  }
  std::filesystem::remove(file);
  EXPECT_EQ(ConfigSnapshot::read(file, fallback).apiBaseUrl, fallback);
}

TEST(ConfigSnapshot, LastSyncAsAValueAndBack) {
  test::TempDir home;
  const auto file = configFileURL(home.path());
  writeConfig({{"token", "vth_kept"}, {"other", {1, 2}}}, file);
  EXPECT_FALSE(ConfigSnapshot::read(file, "").lastSync);
  writeLastSync(file, 1709937665, 12, -3, 0, std::chrono::seconds(1));
  const auto config = readConfig(file);
  ASSERT_TRUE(config);
  EXPECT_EQ((*config)["lastSync"],
            nlohmann::json({{"at", "2024-03-08T22:41:05Z"},
                            {"inserted", {{"daily", 12}, {"sleep", -3}, {"workouts", 0}}}}));
  EXPECT_EQ((*config)["other"], nlohmann::json({1, 2}));
  const auto lastSync = ConfigSnapshot::read(file, "").lastSync;
  ASSERT_TRUE(lastSync);
  EXPECT_EQ(lastSync->at, 1709937665);
  ASSERT_TRUE(lastSync->inserted);
  EXPECT_EQ(lastSync->inserted->daily, 12);
  EXPECT_EQ(lastSync->inserted->sleep, -3);
  EXPECT_EQ(lastSync->inserted->workouts, 0);
  // A file that is gone is not brought back by the record.
  std::filesystem::remove(file);
  writeLastSync(file, 1709937665, 1, 1, 1, std::chrono::seconds(1));
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace vantorel
