// The built helper and its tray module: the one-shot modes load no GUI library, and the
// tray app of a build tree is found beside the program, through a link, or not at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "config/config.h"
#include "tests/support/child_process.h"
#include "tests/support/sqlite_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;

// Every library that the dynamic loader reported loading ("file=NAME") in the logs that
// LD_DEBUG=files with LD_DEBUG_OUTPUT left in `folder`.
std::set<std::string> loadedLibraries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& log : fs::directory_iterator(folder)) {
    std::ifstream in(log.path());
    std::string line;
    while (std::getline(in, line)) {
      const auto at = line.find("file=");
      if (at == std::string::npos) continue;
      const auto begin = at + 5;
      names.insert(line.substr(begin, line.find_first_of(" \t", begin) - begin));
    }
  }
  return names;
}

// The GUI toolkit, and the window system's and desktop bus's libraries that it brings.
bool isGuiLibrary(const std::string& name) {
  for (const char* prefix : {"libQt", "libxcb", "libX11", "libxkbcommon", "libGL", "libEGL",
                             "libdbus-1", "libfontconfig", "libfreetype"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST(TrayModule, OneShotModesLoadNoGuiLibraryAndOnlyTheTrayAppDoes) {
  test::TempDir home;
  test::SqliteFixture db(home / "kordo.sqlite");
  test::IngestTestServer server;
  writeConfig({{"token", "vth_x"}, {"apiUrl", server.baseUrl()}}, configFileURL(home.path()));
  test::writeFile(home / "token-input", "vth_y\n");
  const struct {
    std::vector<std::string> args;
    int exitCode;
    bool loadsGui;
  } cases[] = {
      {{"--sync-once"}, 0, false},
      {{"--print-payload"}, 0, false},
      {{"--status"}, 0, false},
      {{"--set-token"}, 0, false},
      {{"--version"}, 0, false},
      {{"--help"}, 0, false},
      {{"--help", "--sync-once"}, 0, false},
      // The tray app, which here has no display: it loads the toolkit, explains and exits.
      {{}, 1, true},
  };
  for (const auto& c : cases) {
    const std::string name = c.args.empty() ? "no flag" : c.args.front();
    test::TempDir logs;
    const ProcessResult result =
        test::runHelperRedirected(c.args, "<\"$INPUT\"",
                                  {{"HOME", home.path().string()},
                                   {"VANTOREL_LOCAL_DB_PATH", db.path().string()},
                                   {"INPUT", (home / "token-input").string()},
                                   {"LD_DEBUG", "files"},
                                   {"LD_DEBUG_OUTPUT", (logs / "loader").string()}});
    EXPECT_EQ(result.exitCode, c.exitCode) << name << ": " << result.err;
    const auto libraries = loadedLibraries(logs.path());
    ASSERT_TRUE(libraries.count("libc.so.6")) << name << ": no loader log was read";
    std::vector<std::string> gui;
    std::copy_if(libraries.begin(), libraries.end(), std::back_inserter(gui), isGuiLibrary);
    if (c.loadsGui) {
      EXPECT_FALSE(gui.empty()) << name;
    } else {
      EXPECT_EQ(gui, std::vector<std::string>{}) << name;
    }
  }
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(TrayModule, FoundBesideACopyOfTheProgramNeverAboveItAndNamedWhenMissing) {
  const fs::path module = VANTOREL_TRAY_MODULE_FILE;
  // Where installing puts the module, as seen from the installed program's folder: a copy
  // of the program elsewhere must not look there relative to its own folder.
  const fs::path installedDir = "../lib/vantorel-helper";
  // What the program's folder holds, and what it says when started without a flag.
  const struct {
    const char* name;
    bool moduleInstalled;  // a link to the real module where installing puts it, from here
    bool moduleBeside;     // a link to it beside the program
    bool brokenBeside;     // a file of that name beside the program that is no module
    bool programIsLink;    // the program a link to the built one, not a copy
    std::string error;
    const char* folder = "bin";  // the program's folder, under a fresh one
  } cases[] = {
      {"in a lib folder above a copy", true, false, false, false,
       "cannot start its tray app: it is not installed (no "},
      {"beside", false, true, false, false, "no graphical session", "it's a folder"},
      {"through a link", false, false, false, true, "no graphical session"},
      {"missing", false, false, false, false,
       "cannot start its tray app: it is not installed (no "},
      {"missing, in a folder sh would split", false, false, false, false,
       "cannot start its tray app: it is not installed (no ", "my bin"},
      {"broken", false, false, true, false,
       "is not a complete shared object: it is shorter than an ELF header"},
  };
  for (const auto& c : cases) {
    test::TempDir root;
    const fs::path bin = root / c.folder;
    fs::create_directories(bin);
    const fs::path program = bin / "vantorel-helper";
    if (c.programIsLink) {
      fs::create_symlink(test::helperBinary(), program);
    } else {
      fs::copy_file(test::helperBinary(), program);
    }
    if (c.moduleInstalled) {
      fs::create_directories(bin / installedDir);
      fs::create_symlink(module, bin / installedDir / module.filename());
    }
    if (c.moduleBeside) fs::create_symlink(module, bin / module.filename());
    if (c.brokenBeside) test::writeFile(bin / module.filename(), "not a module\n");

    const ProcessResult result = test::runProcess({program.string()}, {{"HOME", root.path()}});
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << c.name << ": " << result.err;
    // The command it suggests runs this very program, pasted into sh as it stands.
    const std::string lead = "with:\n  ";
    const auto at = result.err.find(lead);
    ASSERT_NE(at, std::string::npos) << c.name << ": " << result.err;
    std::string command = result.err.substr(at + lead.size());
    command = command.substr(0, command.find('\n'));
    const std::string option = " --sync-once";
    ASSERT_EQ(command.substr(command.size() - option.size()), option) << c.name << ": " << command;
    const ProcessResult pasted = test::runProcess(
        {"/bin/sh", "-c", command.substr(0, command.size() - option.size()) + " --version"},
        {{"HOME", root.path()}});
    EXPECT_EQ(pasted.exitCode, 0) << c.name << ": " << command << "\n" << pasted.err;
    EXPECT_EQ(pasted.out.rfind("vantorel-helper ", 0), 0u) << c.name << ": " << pasted.out;
    if (c.folder == std::string("bin")) {
      EXPECT_EQ(command, program.string() + option) << c.name;
    }
    if (c.error.find("not installed") != std::string::npos) {
      const std::string named = "(no " + (bin / module.filename()).string() + ")";
      EXPECT_NE(result.err.find(named), std::string::npos) << c.name << ": " << result.err;
      EXPECT_EQ(result.err.find(installedDir.string()), std::string::npos)
          << c.name << ": " << result.err;
    }
    if (c.brokenBeside) {
      EXPECT_NE(result.err.find((bin / module.filename()).string()), std::string::npos)
          << result.err;
    }
  }
}

}  // namespace
}  // namespace vantorel
