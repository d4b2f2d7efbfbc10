// The built helper where /etc/localtime is a copy of a zone file, not a link to one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

const fs::path kZoneinfo = "/usr/share/zoneinfo";

// Lays a fresh /etc over the real one, private to this test process: links to everything
// in the real /etc but localtime (a copy of `zone`) and timezone (`written`, when given).
class PrivateEtc {
 public:
  PrivateEtc(const fs::path& scratch, const std::string& zone,
             const std::optional<std::string>& written)
      : realEtc_(scratch / "real-etc") {
    fs::create_directories(realEtc_);
    if ((why_ = test::bindOver("/etc", realEtc_)).empty() &&
        (why_ = test::mountTmpfs("/etc", 1 << 20)).empty()) {
      fs::permissions("/etc", fs::perms(0755));
      for (const fs::directory_entry& entry : fs::directory_iterator(realEtc_)) {
        const fs::path name = entry.path().filename();
        if (name != "localtime" && name != "timezone") {
          fs::create_symlink(entry.path(), "/etc" / name);
        }
      }
      fs::copy_file(kZoneinfo / zone, "/etc/localtime");
      if (written) test::writeFile("/etc/timezone", *written + "\n");
    }
  }
  ~PrivateEtc() {
    test::unmount("/etc");
    test::unmount(realEtc_);
  }
  PrivateEtc(const PrivateEtc&) = delete;
  PrivateEtc& operator=(const PrivateEtc&) = delete;

  // Why the mounts could not be made; empty when they were.
  const std::string& why() const { return why_; }

 private:
  fs::path realEtc_;
  std::string why_;
};

TEST(LocaltimeCopyEndToEnd, IsNamedByTheNameBesideItOrItsCanonicalZone) {
  if (!fs::exists(kZoneinfo / "America/Nuuk")) GTEST_SKIP() << "no zone database with Nuuk";
  const std::string whyNot = test::enterPrivateMountNamespace();
  if (!whyNot.empty()) GTEST_SKIP() << "needs a private mount namespace: " << whyNot;
  const struct {
    std::string zone;
    std::optional<std::string> written;
    std::string id;
  } cases[] = {
      // Zones whose data other names share (Atlantic/Jan_Mayen, America/Godthab).
      {"Europe/Berlin", std::nullopt, "Europe/Berlin"},
      {"America/Nuuk", std::nullopt, "America/Nuuk"},
      {"Asia/Tokyo", "Japan", "Japan"},
      {"Asia/Tokyo", "Europe/Berlin", "Asia/Tokyo"},  // a name that another zone's file has
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    test::SqliteFixture db(dir / "kordo.sqlite");
    const PrivateEtc etc(dir.path(), c.zone, c.written);
    ASSERT_EQ(etc.why(), "");
    const test::ProcessResult result = test::runProcess(
        {test::helperBinary(), "--print-payload"},
        {{"HOME", dir.path().string()}, {"VANTOREL_LOCAL_DB_PATH", db.path().string()}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["timezone"], c.id) << c.zone;
  }
}

}  // namespace
}  // namespace vantorel
