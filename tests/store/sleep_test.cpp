// The sleep section over small sleepSession tables: which session each night sends, and how.
#include "store/sleep.h"

#include <gtest/gtest.h>

#include "base/iso_time.h"
#include "store/database.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using test::SqliteFixture;
using test::TempDir;

std::int64_t at(const char* iso) { return parseIso(iso).value(); }

// One sleepSession row as SQL values, eight hours long, with `stages` as the stagesJSON text.
std::string session(std::int64_t start, const std::string& stages,
                    const std::string& efficiencyHrHrv = "90, 55, 40") {
  return "(" + std::to_string(start) + ", " + std::to_string(start + 8 * 3600) + ", " +
         efficiencyHrHrv + ", '" + stages + "')";
}

// "night id totalMin" of each record, in list order.
std::vector<std::string> summary(const nlohmann::json& records) {
  std::vector<std::string> out;
  for (const auto& r : records) {
    out.push_back(r.at("night").get<std::string>() + " " + r.at("id").get<std::string>() + " " +
                  r.at("totalMin").dump());
  }
  return out;
}

class Sleep : public ::testing::Test {
 protected:
  Sleep() : fixture_(dir_ / "recorder.sqlite") {}

  // The sleep records of a table holding exactly `values`, each a parenthesised SQL row of
  // (startTs, endTs, efficiency, restingHr, avgHrv, stagesJSON).
  nlohmann::json recordsFor(const std::vector<std::string>& values, std::int64_t windowStart = 0) {
    fixture_.exec("DELETE FROM sleepSession;");
    for (const auto& v : values) fixture_.exec("INSERT INTO sleepSession VALUES " + v + ";");
    const DatabaseHandle db = openReadOnly(fixture_.path());
    return sleepRecords(db.get(), windowStart, calendar_);
  }

  TempDir dir_;
  SqliteFixture fixture_;
  DayCalendar calendar_{zoneNamed("Europe/Berlin")};
};

// Berlin is UTC+1 in early March 2024.
const std::int64_t kEvening = at("2024-03-08T21:00:00Z");  // 22:00 local, night 2024-03-08
const char* const k420 = R"({"deep":100,"light":250,"rem":70,"awake":30})";
const char* const k35 = R"({"light":35})";
const char* const k200 = R"({"deep":50,"light":150})";

TEST_F(Sleep, EachNightSendsItsLongestSession) {
  const std::string night = "2024-03-08 local_sleep_" + std::to_string(kEvening);
  const struct {
    const char* name;
    std::vector<std::string> rows;
    std::vector<std::string> expected;
  } cases[] = {
      {"an afternoon nap before the night gives way",
       {session(kEvening - 8 * 3600, k35), session(kEvening, k420)},
       {night + " 420"}},
      {"a later nap never replaces a longer night",
       {session(kEvening, k420), session(kEvening + 3600, k35)},
       {night + " 420"}},
      {"equal totals keep the earlier start, whatever the insertion order",
       {session(kEvening + 600, k200), session(kEvening, k200)},
       {night + " 200"}},
      {"an all-awake session is not sent and does not displace",
       {session(kEvening, k35), session(kEvening + 60, R"({"awake":500})"),
        session(kEvening + 86400, R"({"deep":0,"light":0,"rem":0,"awake":400})")},
       {night + " 35"}},
      {"23:50 and 00:10 local fall on consecutive nights",
       {session(at("2024-03-09T22:50:00Z"), k200), session(at("2024-03-09T23:10:00Z"), k35)},
       {"2024-03-09 local_sleep_1710024600 200", "2024-03-10 local_sleep_1710025800 35"}},
      {"records come in night order",
       {session(kEvening + 2 * 86400, k35), session(kEvening, k200),
        session(kEvening + 86400, k420)},
       {night + " 200", "2024-03-09 local_sleep_" + std::to_string(kEvening + 86400) + " 420",
        "2024-03-10 local_sleep_" + std::to_string(kEvening + 2 * 86400) + " 35"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summary(recordsFor(c.rows)), c.expected) << c.name;
  }
}

TEST_F(Sleep, WindowStartBoundsTheRawStartAndTheRecordUsesItsTruncation) {
  const std::string early = R"((100.9, 200.99, NULL, NULL, NULL, '{"light":10}'))";
  EXPECT_EQ(summary(recordsFor({early}, 100)),
            std::vector<std::string>{"1970-01-01 local_sleep_100 10"});
  EXPECT_TRUE(recordsFor({early}, 101).empty());
  const auto records = recordsFor({early}, 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("start"), "1970-01-01T00:01:40Z");
  EXPECT_EQ(records[0].at("end"), "1970-01-01T00:03:20Z");
  EXPECT_EQ(
      summary(recordsFor({session(kEvening - 1, k35), session(kEvening, k200)}, kEvening)),
      std::vector<std::string>{"2024-03-08 local_sleep_" + std::to_string(kEvening) + " 200"});
  EXPECT_TRUE(recordsFor({}).empty());
}

TEST_F(Sleep, RecordHasTwelveKeysWithIntegerValues) {
  const auto records = recordsFor({
      R"((1709937665, 1709965865.7, 91.5, 52.5, 48.49,
          '{"deep":37.9,"light":250.2,"rem":80,"awake":12.7}'))",
      R"((1710024600, 1710050000, NULL, -0.5, '48', '{"light":10}'))",
  });
  const nlohmann::json expected = nlohmann::json::array({
      {{"id", "local_sleep_1709937665"},
       {"night", "2024-03-08"},
       {"start", "2024-03-08T22:41:05Z"},
       {"end", "2024-03-09T06:31:05Z"},
       {"totalMin", 367},
       {"efficiency", 92},
       {"deepMin", 37},
       {"remMin", 80},
       {"lightMin", 250},
       {"awakeMin", 12},
       {"rhr", 53},
       {"hrv", 48}},
      {{"id", "local_sleep_1710024600"},
       {"night", "2024-03-09"},
       {"start", "2024-03-09T22:50:00Z"},
       {"end", "2024-03-10T05:53:20Z"},
       {"totalMin", 10},
       {"efficiency", 0},
       {"deepMin", 0},
       {"remMin", 0},
       {"lightMin", 10},
       {"awakeMin", 0},
       {"rhr", -1},
       {"hrv", nullptr}},
  });
  // Text comparison, so 92 and 92.0 differ.
  EXPECT_EQ(records.dump(), expected.dump());
}

TEST_F(Sleep, EfficiencyAndHeartValuesRoundHalfAwayFromZero) {
  const struct {
    const char* efficiencyHrHrv;
    const char* expected;  // {efficiency, rhr, hrv} as compact JSON
  } cases[] = {
      {"91.5, 52.5, 48.5", R"([92,53,49])"},       {"91.49, -0.5, 0.49", R"([91,-1,0])"},
      {"-91.5, -52.5, 2.5", R"([-92,-53,3])"},     {"90, 52, 48", R"([90,52,48])"},
      {"NULL, NULL, NULL", R"([0,null,null])"},    {"'91', '52', '48'", R"([0,null,null])"},
      {"x'01', x'02', x'03'", R"([0,null,null])"},
  };
  for (const auto& c : cases) {
    const auto records = recordsFor({session(kEvening, k35, c.efficiencyHrHrv)});
    ASSERT_EQ(records.size(), 1u) << c.efficiencyHrHrv;
    const auto& r = records[0];
    EXPECT_EQ(nlohmann::json::array({r.at("efficiency"), r.at("rhr"), r.at("hrv")}).dump(),
              c.expected)
        << c.efficiencyHrHrv;
  }
}

TEST_F(Sleep, StagesComeFromAJsonObjectOfNumbers) {
  const struct {
    const char* stagesCell;  // SQL value of the stagesJSON column
    const char* expected;    // [deep, light, rem, awake], or "" for no record
  } cases[] = {
      {"'{}'", ""},
      {"'[]'", ""},
      {"'[{\"deep\":100}]'", ""},
      {"'null'", ""},
      {"'\"45\"'", ""},
      {"'true'", ""},
      {"'45'", ""},
      {"'{\"deep\":'", ""},
      {"''", ""},
      {"NULL", ""},
      {"45", ""},
      {"x'7b226c69676874223a31307d'", ""},  // {"light":10} as a blob
      {R"('{"deep":"45","light":10}')", "[0,10,0,0]"},
      {R"('{"deep":true,"light":false,"rem":2}')", "[1,0,2,0]"},
      {R"('{"deep":null,"light":10,"rem":[1],"awake":{"a":1}}')", "[0,10,0,0]"},
      {R"('{"deep":37.9,"light":-0.9,"rem":1,"awake":-5.5}')", "[37,0,1,-5]"},
      {R"('{"deep":-100,"light":50,"awake":900}')", ""},
      {R"('  {"rem":3, "extra":"ignored"}  ')", "[0,0,3,0]"},
  };
  for (const auto& c : cases) {
    const auto records =
        recordsFor({"(" + std::to_string(kEvening) + ", 0, 90, 55, 40, " + c.stagesCell + ")"});
    std::string got;
    if (records.size() == 1) {
      const auto& r = records[0];
      got = nlohmann::json::array(
                {r.at("deepMin"), r.at("lightMin"), r.at("remMin"), r.at("awakeMin")})
                .dump();
      EXPECT_EQ(r.at("totalMin"), r.at("deepMin").get<int>() + r.at("lightMin").get<int>() +
                                      r.at("remMin").get<int>());
    }
    EXPECT_EQ(got, c.expected) << c.stagesCell;
  }
}

// A value that no 64-bit integer can hold drops the row, and the dropped row does not push
// out a shorter session of its night.
TEST_F(Sleep, RowsWithUnrepresentableValuesAreSkipped) {
  const std::string start = std::to_string(kEvening + 3600);
  const std::string stages = R"('{"deep":100,"light":300}')";
  const std::vector<std::string> broken = {
      "(1e999, 0, 90, 55, 40, " + stages + ")",
      "(1e19, 0, 90, 55, 40, " + stages + ")",
      "(" + start + ", 1e999, 90, 55, 40, " + stages + ")",
      "(" + start + ", -1e999, 90, 55, 40, " + stages + ")",
      "(" + start + ", -1e19, 90, 55, 40, " + stages + ")",
      "(" + start + ", 0, 1e999, 55, 40, " + stages + ")",
      "(" + start + ", 0, -1e19, 55, 40, " + stages + ")",
      "(" + start + ", 0, 90, 1e999, 40, " + stages + ")",
      "(" + start + ", 0, 90, 55, -1e999, " + stages + ")",
      "(" + start + ", 0, 90, 55, 9.3e18, " + stages + ")",
      "(" + start + R"(, 0, 90, 55, 40, '{"deep":1e19,"light":400}'))",
      "(" + start + R"(, 0, 90, 55, 40, '{"deep":1e400,"light":400}'))",
      "(" + start + R"(, 0, 90, 55, 40, '{"awake":-1e300,"light":400}'))",
      "(" + start +
          R"(, 0, 90, 55, 40, '{"deep":9000000000000000000,"light":9000000000000000000}'))",
      "(" + start +
          R"(, 0, 90, 55, 40, '{"deep":-9000000000000000000,"light":-9000000000000000000,"rem":5}'))",
  };
  const std::vector<std::string> onlyShort = {"2024-03-08 local_sleep_" + std::to_string(kEvening) +
                                              " 35"};
  for (const auto& row : broken) {
    const auto records = recordsFor({session(kEvening, k35), row});
    EXPECT_EQ(summary(records), onlyShort) << row;
    // Nothing non-finite can reach the JSON text.
    EXPECT_NO_THROW(records.dump()) << row;
  }
}

TEST_F(Sleep, DeepOrHugeStagesTextIsHandledWithoutCrashing) {
  const std::string nested(100000, '[');
  const std::string balanced =
      R"({"light":10,"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const std::string shallow =
      R"({"light":10,"x":)" + std::string(200, '[') + std::string(200, ']') + "}";
  const std::string longText = R"({"light":120,"pad":")" + std::string(8 << 20, 'a') + "\"}";
  std::string longArray = R"({"rem":5,"pad":[)";
  for (int i = 0; i < 1000000; ++i) longArray += "0,";
  longArray += "0]}";
  const struct {
    const char* name;
    const std::string& text;
    std::vector<std::string> expected;
  } cases[] = {
      {"100,000 open brackets", nested, {}},
      {"100,000 balanced brackets inside an object", balanced, {}},
      {"moderate nesting", shallow, {"10"}},
      {"an 8 MB string", longText, {"120"}},
      {"an array of a million numbers", longArray, {"5"}},
  };
  for (const auto& c : cases) {
    const auto records =
        recordsFor({"(" + std::to_string(kEvening) + ", 0, 90, 55, 40, '" + c.text + "')"});
    std::vector<std::string> totals;
    for (const auto& r : records) totals.push_back(r.at("totalMin").dump());
    EXPECT_EQ(totals, c.expected) << c.name;
  }
}

TEST_F(Sleep, MissingTableOrTimesGiveNoRecords) {
  EXPECT_TRUE(recordsFor({"(NULL, 0, 90, 55, 40, '{\"light\":10}')",
                          "('1709937665', 0, 90, 55, 40, '{\"light\":10}')",
                          "(1709937665, NULL, 90, 55, 40, '{\"light\":10}')",
                          "(1709937665, '0', 90, 55, 40, '{\"light\":10}')"})
                  .empty());
  fixture_.exec("DROP TABLE sleepSession;");
  const DatabaseHandle db = openReadOnly(fixture_.path());
  EXPECT_EQ(sleepRecords(db.get(), 0, calendar_), nlohmann::json::array());
}

}  // namespace
}  // namespace vantorel
