// The helper's --print-payload against the sample database: the privacy preview.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tools/sample_db/sample_db.h"

namespace vantorel {
namespace {

using test::ProcessResult;

class SamplePayload : public ::testing::Test {
 protected:
  // A sample database that ends now, so that its days are the helper's reporting window.
  std::string makeDatabase(const std::string& name, std::uint64_t seed) {
    sample::SampleOptions options;
    options.seed = seed;
    options.now = now_;
    options.timezoneId = "Europe/Berlin";
    const std::string path = (dir_ / name).string();
    sample::writeSampleDatabase(options, path);
    return path;
  }
  ProcessResult printPayload(const std::string& dbPath) {
    return test::runProcess({test::helperBinary(), "--print-payload"},
                            {{"HOME", (dir_ / "home").string()},
                             {"VANTOREL_LOCAL_DB_PATH", dbPath},
                             {"TZ", "Europe/Berlin"}});
  }

  test::TempDir dir_;
  double now_ =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
};

TEST_F(SamplePayload, PrintsTheDocumentPrettyWithoutTokenOrNetwork) {
  const ProcessResult result = printPayload(makeDatabase("s.sqlite", 11));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto document = nlohmann::json::parse(result.out);
  EXPECT_EQ(document.size(), 4u);
  EXPECT_EQ(document["timezone"], "Europe/Berlin");
  EXPECT_NE(result.out.find("\n  \"daily\": "), std::string::npos) << result.out;
  EXPECT_EQ(result.out.back(), '\n');
  EXPECT_FALSE(std::filesystem::exists(dir_ / "home" / ".config"));
}

TEST_F(SamplePayload, TheSameSeedGivesTheSameDocument) {
  const ProcessResult first = printPayload(makeDatabase("a.sqlite", 5));
  const ProcessResult second = printPayload(makeDatabase("b.sqlite", 5));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
}

TEST_F(SamplePayload, AMissingDatabaseFailsLikeASync) {
  const std::string missing = (dir_ / "missing.sqlite").string();
  const ProcessResult result = printPayload(missing);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Sync failed: No local health database found at " + missing + ".\n");
}

// Needs the daily, sleep and workout builders: every section of the sample's document has
// records, and a fixed seed gives a fixed document.
TEST_F(SamplePayload, EverySectionOfTheSampleDocumentHasRecords) {
  const ProcessResult first = printPayload(makeDatabase("a.sqlite", 1));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const auto document = nlohmann::json::parse(first.out);
  EXPECT_GE(document["daily"].size(), 12u);
  EXPECT_GE(document["sleep"].size(), 12u);  // last night's may not have ended yet
  EXPECT_GE(document["workouts"].size(), 4u);
  // Days without a resting heart rate in any row get one from the samples; today may
  // have too few samples yet.
  for (std::size_t i = 0; i + 1 < document["daily"].size(); ++i) {
    EXPECT_FALSE(document["daily"][i]["rhr"].is_null()) << document["daily"][i].dump();
  }
  EXPECT_EQ(printPayload(makeDatabase("b.sqlite", 1)).out, first.out);
  EXPECT_NE(printPayload(makeDatabase("c.sqlite", 2)).out, first.out);
}

}  // namespace
}  // namespace vantorel
