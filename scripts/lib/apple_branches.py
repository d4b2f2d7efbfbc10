#!/usr/bin/env python3
"""Compiles the code that only macOS builds, where Linux's headers allow it.

Each file in COMPILED is compiled (the object thrown away) with the Apple macros forced (__APPLE__ and
__MACH__ defined, __linux__ undefined) and warnings as errors, with the flags of a sibling
file from the build's compile_commands.json. Every other file with an Apple branch (an
__APPLE__ test, or a *_mac.* name) is listed as needing the macOS SDK: Qt's and
GoogleTest's headers include <TargetConditionals.h> once __APPLE__ is defined, and AppKit,
CoreGraphics and the Objective-C++ files exist only there.

usage: apple_branches.py BUILD_DIR
"""
import json
import os
import re
import shlex
import subprocess
import sys

# File -> the file whose compile command it borrows (same target, same flags).
COMPILED = {
    "menubar/qt/tray_wait_mac.cpp": "menubar/qt/tray_wait.cpp",
    "tests/support/descriptors_posix.cpp": "tests/support/descriptors_linux.cpp",
}
FORCED = ["-U__linux__", "-U__linux", "-U__gnu_linux__", "-Ulinux", "-D__APPLE__",
          "-D__MACH__", "-c", "-o", os.devnull]


def apple_files(root):
    files = subprocess.run(["git", "-C", root, "ls-files"], check=True, capture_output=True,
                           text=True).stdout.split()
    found = []
    for f in files:
        if not f.endswith((".cpp", ".h", ".mm", ".m")) or f.startswith("scripts/"):
            continue
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as text:
            if re.search(r"_mac\.[^/]+$", f) or "__APPLE__" in text.read():
                found.append(f)
    return found


def command_for(commands, root, path, sibling):
    for entry in commands:
        if os.path.normpath(entry["file"]) == os.path.normpath(os.path.join(root, sibling)):
            args = entry.get("arguments") or shlex.split(entry["command"])
            kept, skip = [], False
            for arg in args:
                if skip:
                    skip = False
                elif arg in ("-o", "-MF", "-MT", "-MQ"):
                    skip = True
                elif arg in ("-c", "-MD", "-MMD") or arg == entry["file"]:
                    continue
                else:
                    kept.append(arg)
            return kept + FORCED + [os.path.join(root, path)], entry["directory"]
    return None, None


def main(build_dir):
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    failed = False
    for path, sibling in COMPILED.items():
        args, directory = command_for(commands, root, path, sibling)
        if not args:
            print(f"{path}: no compile command for {sibling} in {build_dir}", file=sys.stderr)
            failed = True
            continue
        result = subprocess.run(args, cwd=directory, capture_output=True, text=True)
        if result.returncode != 0:
            print(f"{path} does not compile with the Apple macros:\n{result.stderr}",
                  file=sys.stderr)
            failed = True
    sdk_only = [f for f in apple_files(root) if f not in COMPILED]
    print("Compiled with the Apple macros forced: " + ", ".join(COMPILED))
    print("Needs the macOS SDK, not compiled here: " + ", ".join(sdk_only))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
