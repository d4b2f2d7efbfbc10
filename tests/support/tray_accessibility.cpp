// The AT-SPI bus launcher and the pyatspi reader of the tray tests.
#include "tests/support/tray_accessibility.h"

#include <nlohmann/json.hpp>

#include "tests/support/tray_x_display.h"

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;

const char kLauncher[] = "/usr/libexec/at-spi-bus-launcher";

// Debian's own interpreter, which has python3-pyatspi, before any other on PATH.
std::string systemPython() {
  if (std::filesystem::exists("/usr/bin/python3")) return "/usr/bin/python3";
  return findProgram("python3");
}

}  // namespace

AccessibilityBus::AccessibilityBus(const std::string& sessionBus, const std::string& display,
                                   const std::filesystem::path& directory)
    : environment_{{"DBUS_SESSION_BUS_ADDRESS", sessionBus},
                   {"DISPLAY", display},
                   {"HOME", directory.string()}},
      python_(systemPython()) {
  if (!std::filesystem::exists(kLauncher)) {
    missing = kLauncher;
    return;
  }
  if (python_.empty() ||
      runProcess({python_, "-c", "import pyatspi"}, environment_, 30s).exitCode != 0) {
    missing = "python3-pyatspi";
    return;
  }
  launcher_.emplace(
      std::vector<std::string>{findProgram("timeout"), "300", kLauncher, "--launch-immediately"},
      environment_, directory / "at-spi-bus.log");
  // Up once it answers for the accessibility bus on the session bus.
  waitFor(
      [&] {
        return runProcess({findProgram("dbus-send"), "--session", "--print-reply",
                           "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                          environment_, 10s)
                   .exitCode == 0;
      },
      10s);
}

std::vector<AccessibleNode> AccessibilityBus::objectsOf(pid_t pid) const {
  const ProcessResult read =
      runProcess({python_, ACCESSIBILITY_READER_SCRIPT, std::to_string(pid)}, environment_, 30s);
  std::vector<AccessibleNode> nodes;
  const auto parsed = nlohmann::json::parse(read.out, nullptr, false);
  if (!parsed.is_array()) return nodes;
  for (const auto& object : parsed) {
    AccessibleNode node;
    node.depth = object.value("depth", 0);
    node.role = object.value("role", "");
    node.name = object.value("name", "");
    node.description = object.value("description", "");
    node.states = object.value("states", std::vector<std::string>{});
    node.extents = QRect(object.value("x", 0), object.value("y", 0), object.value("width", 0),
                         object.value("height", 0));
    nodes.push_back(std::move(node));
  }
  return nodes;
}

std::vector<AccessibleNode> AccessibilityBus::windowOf(pid_t pid, const std::string& role,
                                                       const std::string& name,
                                                       std::chrono::milliseconds limit) const {
  std::vector<AccessibleNode> window;
  waitFor(
      [&] {
        window.clear();
        bool inside = false;
        for (AccessibleNode& node : objectsOf(pid)) {
          if (node.depth == 0) inside = node.role == role && node.name == name;
          if (inside) window.push_back(std::move(node));
        }
        return !window.empty();
      },
      limit);
  return window;
}

}  // namespace vantorel::test
