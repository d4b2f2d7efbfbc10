// The ownership rule for loaded files, on real files, folders, links and owners.
#include "base/file_trust.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUid = 4242;

// A folder `top` in the test's own temporary folder, holding `top/inner/file`.
struct Tree {
  test::TempDir temp;
  fs::path top = temp / "top";
  fs::path inner = top / "inner";
  fs::path file = inner / "file";
  Tree() {
    test::writeFile(file, "code");
    fs::permissions(top, fs::perms(0755));
    fs::permissions(inner, fs::perms(0755));
    fs::permissions(file, fs::perms(0644));
  }
};

void setMode(const fs::path& path, unsigned mode) { fs::permissions(path, fs::perms(mode)); }
void chownTo(const fs::path& path, uid_t uid) { ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0); }

TEST(FileTrust, EveryFolderUpToTheRootIsJudgedAndTheFirstFaultNamed) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* name;
    bool needsRoot;  // only root can give a file to another uid
    std::function<void(Tree&)> change;
    std::function<std::string(const Tree&)> reason;  // empty: trusted
    fs::path (*judged)(const Tree&) = [](const Tree& t) { return t.file; };
  } cases[] = {
      {"the user's file in the user's folders", false, [](Tree&) {},
       [](const Tree&) { return std::string(); }},
      {"a file that others may read and run", false, [](Tree& t) { setMode(t.file, 0755); },
       [](const Tree&) { return std::string(); }},
      {"a group-writable file", false, [](Tree& t) { setMode(t.file, 0664); },
       [](const Tree& t) { return t.file.string() + " can be written by others"; }},
      {"a world-writable file", false, [](Tree& t) { setMode(t.file, 0646); },
       [](const Tree& t) { return t.file.string() + " can be written by others"; }},
      {"a world-writable file, sticky", false, [](Tree& t) { setMode(t.file, 01646); },
       [](const Tree& t) { return t.file.string() + " can be written by others"; }},
      {"a group-writable folder far above", false, [](Tree& t) { setMode(t.top, 0775); },
       [](const Tree& t) { return t.top.string() + " can be written by others"; }},
      {"a sticky world-writable folder above, as /tmp", false,
       [](Tree& t) { setMode(t.top, 01777); }, [](const Tree&) { return std::string(); }},
      {"a sticky world-writable folder holding the file itself", false,
       [](Tree& t) { setMode(t.inner, 01777); }, [](const Tree&) { return std::string(); }},
      {"another user's file", true, [](Tree& t) { chownTo(t.file, kOtherUid); },
       [](const Tree& t) { return t.file.string() + " is owned by uid 4242"; }},
      {"another user's folder above, not writable", true,
       [](Tree& t) { chownTo(t.top, kOtherUid); },
       [](const Tree& t) { return t.top.string() + " is owned by uid 4242"; }},
      {"another user's sticky folder above", true,
       [](Tree& t) {
         setMode(t.top, 01777);
         chownTo(t.top, kOtherUid);
       },
       [](const Tree& t) { return t.top.string() + " is owned by uid 4242"; }},
      {"a link in a safe folder to a file in an unsafe one", false,
       [](Tree& t) {
         setMode(t.inner, 0777);
         fs::create_symlink(t.file, t.top / "link");
       },
       [](const Tree& t) { return t.inner.string() + " can be written by others"; },
       [](const Tree& t) { return t.top / "link"; }},
      {"a link in an unsafe folder to a safe file", false,
       [](Tree& t) {
         fs::create_directory(t.temp / "open");
         setMode(t.temp / "open", 0777);
         fs::create_symlink(t.file, t.temp / "open" / "link");
       },
       [](const Tree& t) { return (t.temp / "open").string() + " can be written by others"; },
       [](const Tree& t) { return t.temp / "open" / "link"; }},
      {"a link to a folder, sitting in an unsafe folder", false,
       [](Tree& t) {
         fs::create_directory(t.temp / "open");
         setMode(t.temp / "open", 0777);
         fs::create_directory_symlink(t.inner, t.temp / "open" / "dirlink");
       },
       [](const Tree& t) { return (t.temp / "open").string() + " can be written by others"; },
       [](const Tree& t) { return t.temp / "open" / "dirlink" / "file"; }},
      {"the second link of a chain in an unsafe folder", false,
       [](Tree& t) {
         fs::create_directory(t.temp / "open");
         setMode(t.temp / "open", 0777);
         fs::create_symlink(t.file, t.temp / "open" / "l1");
         fs::create_symlink(t.temp / "open" / "l1", t.top / "l0");
       },
       [](const Tree& t) { return (t.temp / "open").string() + " can be written by others"; },
       [](const Tree& t) { return t.top / "l0"; }},
      {"another user's link in a sticky folder, to a safe file", true,
       [](Tree& t) {
         fs::create_directory(t.temp / "shared");
         setMode(t.temp / "shared", 01777);
         fs::create_symlink(t.file, t.temp / "shared" / "link");
         chownTo(t.temp / "shared" / "link", kOtherUid);
       },
       [](const Tree& t) {
         return (t.temp / "shared" / "link").string() + " is a link owned by uid 4242";
       },
       [](const Tree& t) { return t.temp / "shared" / "link"; }},
      {"a link to a file that is gone", false,
       [](Tree& t) { fs::create_symlink(t.inner / "gone", t.top / "link"); },
       [](const Tree& t) { return (t.top / "link").string() + " cannot be examined: "; },
       [](const Tree& t) { return t.top / "link"; }},
  };
  int skipped = 0;
  for (const auto& c : cases) {
    if (c.needsRoot && !root) {
      ++skipped;
      continue;
    }
    Tree tree;
    c.change(tree);
    if (HasFatalFailure()) return;
    const auto reason = untrustedReason(c.judged(tree));
    const std::string wanted = c.reason(tree);
    if (wanted.empty()) {
      EXPECT_EQ(reason, std::nullopt) << c.name;
    } else {
      ASSERT_TRUE(reason.has_value()) << c.name;
      EXPECT_EQ(reason->rfind(wanted, 0), 0u) << c.name << ": " << *reason;
    }
  }
  if (skipped)
    GTEST_SKIP() << "not root, so no file of another uid: " << skipped << " cases skipped";
}

}  // namespace
}  // namespace vantorel
