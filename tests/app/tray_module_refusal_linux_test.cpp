// The built helper refuses a tray module that is not its installation's own: planted by
// another user, writable by others, cut short or of another build. It says why, exits
// with status 1 and never runs the module's entry; before the ownership and size checks
// pass, it never loads the module at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUid = 4242;  // another user of the machine, who has no name here
const fs::path kRealModule = VANTOREL_TRAY_MODULE_FILE;
const std::string kModuleName = kRealModule.filename().string();

// A folder like /tmp (world-writable, sticky, root's) that holds a build tree `build`
// with a copy of the helper, and the trace that a stand-in module leaves when it runs.
struct SharedTmp {
  test::TempDir root;
  fs::path build = root / "build";
  fs::path trace = root / "trace";

  SharedTmp() {
    fs::permissions(root.path(), fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory(build);
    fs::permissions(build, fs::perms(0755));
    fs::copy_file(test::helperBinary(), build / "vantorel-helper");
  }
  fs::path beside() const { return build / kModuleName; }
};

// Runs `script` under /bin/sh as the other user, as that user would plant a file.
void runAsOtherUser(const std::string& script) {
  const std::string setpriv = test::findProgram("setpriv");
  ASSERT_FALSE(setpriv.empty()) << "setpriv (util-linux) plants files as another user";
  const auto result = test::runProcess(
      {setpriv, "--reuid=" + std::to_string(kOtherUid), "--regid=" + std::to_string(kOtherUid),
       "--clear-groups", "/bin/sh", "-c", script},
      {});
  ASSERT_EQ(result.exitCode, 0) << script << "\n" << result.err;
}

void copyWithMode(const fs::path& from, const fs::path& to, unsigned mode) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms(mode));
}

void chownTo(const fs::path& path, uid_t uid) {
  ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
}

TEST(ModuleRefusal, PlantedCutShortOrForeignModulesAreRefusedWithTheirReason) {
  const bool root = ::geteuid() == 0;
  const struct Case {
    const char* name;
    bool needsRoot;  // only root can make files that another uid owns
    std::function<void(SharedTmp&)> plant;
    std::function<std::string(const SharedTmp&)> message;  // a part of what it says
    const char* trace;  // what the module's code did: "" when it was never loaded
  } cases[] = {
      {"another user's module in a lib folder above the build tree", true,
       [](SharedTmp& tmp) {
         const fs::path lib = tmp.root / "lib" / "vantorel-helper";
         runAsOtherUser("mkdir -p '" + lib.string() + "' && cp '" +
                        std::string(VANTOREL_FAKE_MODULE_NO_STAMP) + "' '" +
                        (lib / kModuleName).string() + "'");
       },
       [](const SharedTmp& tmp) {
         return "it is not installed (no " + tmp.beside().string() + ")";
       },
       ""},
      {"a module beside the program that another user owns", true,
       [](SharedTmp& tmp) {
         copyWithMode(VANTOREL_FAKE_MODULE_NO_STAMP, tmp.beside(), 0755);
         chownTo(tmp.beside(), kOtherUid);
       },
       [](const SharedTmp& tmp) {
         return tmp.beside().string() + " is unsafe to load: " + tmp.beside().string() +
                " is owned by uid 4242";
       },
       ""},
      {"a group-writable module", false,
       [](SharedTmp& tmp) { copyWithMode(VANTOREL_FAKE_MODULE_NO_STAMP, tmp.beside(), 0775); },
       [](const SharedTmp& tmp) { return tmp.beside().string() + " can be written by others"; },
       ""},
      {"a program folder that others can write", false,
       [](SharedTmp& tmp) {
         copyWithMode(VANTOREL_FAKE_MODULE_NO_STAMP, tmp.beside(), 0755);
         fs::permissions(tmp.build, fs::perms::all);
       },
       [](const SharedTmp& tmp) { return tmp.build.string() + " can be written by others"; }, ""},
      {"a sticky folder above that another user owns", true,
       [](SharedTmp& tmp) {
         copyWithMode(VANTOREL_FAKE_MODULE_NO_STAMP, tmp.beside(), 0755);
         chownTo(tmp.root.path(), kOtherUid);
       },
       [](const SharedTmp& tmp) { return tmp.root.path().string() + " is owned by uid 4242"; }, ""},
      {"a link beside the program to a module in a folder that others can write", false,
       [](SharedTmp& tmp) {
         const fs::path open = tmp.root / "open";
         fs::create_directory(open);
         fs::permissions(open, fs::perms::all);
         copyWithMode(VANTOREL_FAKE_MODULE_NO_STAMP, open / kModuleName, 0755);
         fs::create_symlink(open / kModuleName, tmp.beside());
       },
       [](const SharedTmp& tmp) {
         return (tmp.root / "open").string() + " can be written by others";
       },
       ""},
      {"the first 100,000 bytes of the real module", false,
       [](SharedTmp& tmp) {
         std::ifstream in(kRealModule, std::ios::binary);
         std::string head(100000, '\0');
         in.read(head.data(), static_cast<std::streamsize>(head.size()));
         ASSERT_EQ(in.gcount(), 100000);
         test::writeFile(tmp.beside(), head);
         fs::permissions(tmp.beside(), fs::perms(0755));
       },
       [](const SharedTmp& tmp) {
         return tmp.beside().string() +
                " is not a complete shared object: it ends at byte 100000, but its ";
       },
       ""},
      {"a module of another build", false,
       [](SharedTmp& tmp) { copyWithMode(VANTOREL_FAKE_MODULE_OTHER_BUILD, tmp.beside(), 0755); },
       [](const SharedTmp& tmp) {
         return tmp.beside().string() +
                " is of another build (vantorel-helper 0.0.1, build "
                "000000000000; this program is vantorel-helper ";
       },
       "loaded\n"},
      {"a module without a build stamp", false,
       [](SharedTmp& tmp) { copyWithMode(VANTOREL_FAKE_MODULE_NO_STAMP, tmp.beside(), 0755); },
       [](const SharedTmp& tmp) {
         return tmp.beside().string() + " carries no build stamp: it is of another build";
       },
       "loaded\n"},
      // The control: the real module in a build tree under /tmp is loaded, and then finds no
      // display.
      {"the real module beside the program, under a sticky folder", false,
       [](SharedTmp& tmp) { copyWithMode(kRealModule, tmp.beside(), 0755); },
       [](const SharedTmp&) { return std::string("there is no graphical session"); }, ""},
  };
  std::vector<std::string> skipped;
  for (const auto& c : cases) {
    if (c.needsRoot && !root) {
      skipped.push_back(c.name);
      continue;
    }
    SharedTmp tmp;
    c.plant(tmp);
    if (testing::Test::HasFatalFailure()) return;
    // No DISPLAY nor WAYLAND_DISPLAY: a refused module must say so before anything graphical.
    const auto result = test::runProcess(
        {(tmp.build / "vantorel-helper").string()},
        {{"HOME", tmp.root.path().string()}, {"VANTOREL_TEST_MODULE_TRACE", tmp.trace.string()}},
        std::chrono::seconds(20));
    EXPECT_EQ(result.exitCode, 1) << c.name << " (-1: a signal or the time limit)\n" << result.err;
    EXPECT_EQ(result.err.rfind("Vantorel Helper cannot start its tray app: ", 0), 0u)
        << c.name << ": " << result.err;
    EXPECT_NE(result.err.find(c.message(tmp)), std::string::npos) << c.name << ": " << result.err;
    EXPECT_NE(result.err.find("--sync-once"), std::string::npos) << c.name;
    EXPECT_EQ(test::readFile(tmp.trace), c.trace) << c.name;
  }
  if (!skipped.empty()) {
    GTEST_SKIP() << "not root, so no file of another uid: skipped " << skipped.size()
                 << " cases, such as \"" << skipped.front() << "\"";
  }
}

}  // namespace
}  // namespace vantorel
