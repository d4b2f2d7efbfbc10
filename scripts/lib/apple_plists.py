#!/usr/bin/env python3
"""Checks the bundle's Info.plist, the sync LaunchAgent and the login item's LaunchAgent
(macOS 12 and older), parsed with plistlib.

usage: apple_plists.py INFO_PLIST AGENT_PLIST LOGIN_PLIST PROGRAM LOGS DEPLOYMENT_TARGET
PROGRAM and LOGS are the absolute paths the agents must name. Exits 1 with one line per
problem.
"""
import plistlib
import sys


def check_info(info, deployment_target):
    expected = {
        "CFBundleExecutable": "Vantorel Helper",
        "CFBundleIdentifier": "com.vantorel.helper",
        "CFBundleName": "Vantorel Helper",
        "CFBundlePackageType": "APPL",
        "CFBundleShortVersionString": "0.1.0",
        "CFBundleVersion": "0.1.0",
        "CFBundleIconFile": "vantorel-helper.icns",
        "LSMinimumSystemVersion": deployment_target,
        "LSUIElement": True,
        "NSPrincipalClass": "NSApplication",
        "NSHighResolutionCapable": True,
    }
    problems = [f"Info.plist: {key} is {info.get(key)!r}, not {value!r}"
                for key, value in expected.items() if info.get(key) != value]
    for key in ("NSHumanReadableCopyright", "NSAppDataUsageDescription"):
        if not isinstance(info.get(key), str) or len(info[key]) < 10:
            problems.append(f"Info.plist: {key} is missing or too short: {info.get(key)!r}")
    # The helper is never sandboxed: it reads another app's container.
    problems += [f"Info.plist: unexpected {key}" for key in info if "Sandbox" in key]
    leftovers = [key for key, value in info.items() if isinstance(value, str) and "${" in value]
    problems += [f"Info.plist: {key} was not filled in" for key in leftovers]
    return problems


def check_agent(agent, program, logs):
    expected = {
        "Label": "com.vantorel.helper.sync",
        "ProgramArguments": [program, "--sync-once"],
        "StartInterval": 900,
        "RunAtLoad": True,
        "ProcessType": "Background",
        "StandardOutPath": logs + "/sync.log",
        "StandardErrorPath": logs + "/sync-errors.log",
    }
    problems = [f"LaunchAgent: {key} is {agent.get(key)!r}, not {value!r}"
                for key, value in expected.items() if agent.get(key) != value]
    problems += [f"LaunchAgent: unexpected key {key}" for key in agent if key not in expected]
    # launchd takes every path literally.
    for key in ("StandardOutPath", "StandardErrorPath"):
        if not str(agent.get(key, "")).startswith("/"):
            problems.append(f"LaunchAgent: {key} is not absolute")
    return problems


def check_login(agent, program):
    # Started once at login, in the user's graphical session; no KeepAlive, so Quit holds.
    expected = {
        "Label": "com.vantorel.helper.login",
        "ProgramArguments": [program],
        "RunAtLoad": True,
        "LimitLoadToSessionType": "Aqua",
        "ProcessType": "Interactive",
    }
    problems = [f"login LaunchAgent: {key} is {agent.get(key)!r}, not {value!r}"
                for key, value in expected.items() if agent.get(key) != value]
    problems += [f"login LaunchAgent: unexpected key {key}" for key in agent if key not in expected]
    return problems


def load(path):
    with open(path, "rb") as f:
        return plistlib.load(f)


def main(info_file, agent_file, login_file, program, logs, deployment_target):
    problems = (check_info(load(info_file), deployment_target) +
                check_agent(load(agent_file), program, logs) +
                check_login(load(login_file), program))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
