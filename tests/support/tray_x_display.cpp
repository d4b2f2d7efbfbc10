// Xvfb with -displayfd, and the xdotool calls of the tray tests.
#include "tests/support/tray_x_display.h"

#include <cstdio>
#include <sstream>

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;

// The display number that Xvfb chose (-displayfd 1 writes it to its log once it is ready).
std::optional<int> chosenDisplay(const ChildProcess& xServer) {
  std::istringstream log(xServer.log());
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
      return std::stoi(line);
    }
  }
  return std::nullopt;
}

}  // namespace

TrayTestPrograms::TrayTestPrograms()
    : xvfb(findProgram("Xvfb")),
      xdotool(findProgram("xdotool")),
      timeout(findProgram("timeout")),
      trayer(findProgram("trayer")),
      dbusDaemon(findProgram("dbus-daemon")),
      openbox(findProgram("openbox")) {
  const std::pair<const char*, const std::string*> all[] = {
      {"Xvfb", &xvfb},     {"xdotool", &xdotool},        {"timeout", &timeout},
      {"trayer", &trayer}, {"dbus-daemon", &dbusDaemon}, {"openbox", &openbox},
  };
  for (const auto& [program, path] : all) {
    if (path->empty()) {
      missing = program;
      break;
    }
  }
}

VirtualDisplay::VirtualDisplay(const TrayTestPrograms& programs,
                               const std::filesystem::path& directory)
    : xdotool_(programs.xdotool),
      server_({programs.timeout, "300", programs.xvfb, "-displayfd", "1", "-screen", "0",
               "1024x768x24", "-nolisten", "tcp"},
              {}, directory / "xvfb.log") {
  if (const auto display = waitFor([&] { return chosenDisplay(server_); }, 10s)) {
    name_ = ":" + std::to_string(*display);
  }
}

ProcessResult VirtualDisplay::xdotool(std::vector<std::string> args) const {
  args.insert(args.begin(), xdotool_);
  return runProcess(args, {{"DISPLAY", name_}}, 10s);
}

std::vector<std::string> VirtualDisplay::windowIdsOf(pid_t pid) const {
  std::vector<std::string> ids;
  std::istringstream out(xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}).out);
  for (std::string id; out >> id;) ids.push_back(id);
  return ids;
}

std::vector<QRect> VirtualDisplay::windowsOf(pid_t pid) const {
  std::vector<QRect> windows;
  for (const std::string& id : windowIdsOf(pid)) {
    std::istringstream shell(xdotool({"getwindowgeometry", "--shell", id}).out);
    int x = 0, y = 0, w = 0, h = 0;
    for (std::string line; std::getline(shell, line);) {
      std::sscanf(line.c_str(), "X=%d", &x);
      std::sscanf(line.c_str(), "Y=%d", &y);
      std::sscanf(line.c_str(), "WIDTH=%d", &w);
      std::sscanf(line.c_str(), "HEIGHT=%d", &h);
    }
    windows.emplace_back(x, y, w, h);
  }
  return windows;
}

void VirtualDisplay::click(QPoint at) const {
  xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
}

void VirtualDisplay::pressKey(const std::string& id, const std::string& key) const {
  xdotool({"windowfocus", "--sync", id});
  xdotool({"key", key});
}

void VirtualDisplay::typeInto(const std::string& id, const std::string& text,
                              const std::vector<std::string>& keys) const {
  xdotool({"windowactivate", "--sync", id});
  if (!text.empty()) xdotool({"type", "--delay", "5", text});
  for (const std::string& key : keys) xdotool({"key", key});
}

}  // namespace vantorel::test
