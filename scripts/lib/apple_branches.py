#!/usr/bin/env python3
"""Compiles every macOS-only file on Linux, against stand-ins of the SDK.

The macOS-only files are those named *_mac.*, *_macos.* or *.mm. Each is compiled with clang
(syntax and semantics, no object) with the flags of its Linux sibling from the build's
compile_commands.json (the file of the same name with another platform suffix, or without
one: tray_wait_mac.cpp borrows tray_wait.cpp's), the Apple macros forced (__APPLE__ and
__MACH__ defined, __linux__ undefined), warnings as errors, and scripts/lib/apple_sdk first
on the include path: declarations of the few Apple calls the files use, typed from Apple's
documentation. The .mm files are compiled as Objective-C++. A few portable files that have
Apple branches are compiled the same way (EXTRA); the other files with an __APPLE__ branch
are listed as compiled only on a Mac.

usage: apple_branches.py BUILD_DIR
"""
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
STAND_INS = os.path.join(ROOT, "scripts", "lib", "apple_sdk")
MAC_FILE = re.compile(r"(_mac|_macos)\.[^/]+$|\.mm$")
# Portable files with Apple branches -> the file whose compile command they borrow.
EXTRA = {"tests/support/descriptors_posix.cpp": "tests/support/descriptors_linux.cpp"}
# macOS-only programs, with no Linux sibling to borrow flags from, and their flags.
STANDALONE_FILES = {"app/login_item_mac.mm"}
STANDALONE = {"directory": ROOT, "file": "",
              "arguments": ["c++", "-std=c++20", "-Wall", "-Wextra", "-Wpedantic", "-I" + ROOT]}
FORCED = ["-U__linux__", "-U__linux", "-U__gnu_linux__", "-Ulinux", "-D__APPLE__",
          "-D__MACH__", "-Werror", "-fsyntax-only"]


def tracked():
    return subprocess.run(["git", "-C", ROOT, "ls-files"], check=True, capture_output=True,
                          text=True).stdout.split()


def mac_files(files):
    return [f for f in files if MAC_FILE.search(f) and not f.startswith("scripts/")]


def sibling(path, compiled):
    """The compiled file whose flags `path` takes: same folder, same stem."""
    folder, name = os.path.split(path)
    stem = re.sub(r"(_mac|_macos)?\.[^.]+$", "", name)
    for candidate in sorted(compiled):
        cfolder, cname = os.path.split(candidate)
        if cfolder == folder and re.fullmatch(re.escape(stem) + r"(_[a-z]+)?\.cpp", cname):
            return candidate
    return None


def clang_command(entry, path):
    args = entry.get("arguments") or shlex.split(entry["command"])
    kept, skip = ["clang++", "-isystem", STAND_INS], False
    for arg in args[1:]:
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg in ("-c", "-MD", "-MMD") or arg == entry["file"]:
            continue
        else:
            kept.append(arg)
    if path.endswith(".mm"):
        # Apple's clang has blocks on by default; Linux's needs the flag.
        kept += ["-x", "objective-c++", "-fobjc-runtime=macosx-12.0", "-fblocks"]
    return kept + FORCED + [os.path.join(ROOT, path)]


def main(build_dir):
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    by_file = {os.path.relpath(os.path.normpath(e["file"]), ROOT): e for e in commands}
    files = tracked()
    targets = {f: sibling(f, by_file) for f in mac_files(files)}
    targets.update(EXTRA)
    failed = False
    for path, borrowed in sorted(targets.items()):
        if borrowed is None and path in STANDALONE_FILES:
            entry = STANDALONE
        elif borrowed in by_file:
            entry = by_file[borrowed]
        else:
            print(f"{path}: no Linux sibling with a compile command in {build_dir}",
                  file=sys.stderr)
            failed = True
            continue
        result = subprocess.run(clang_command(entry, path), cwd=entry["directory"],
                                capture_output=True, text=True)
        if result.returncode != 0:
            print(f"{path} does not compile against the SDK stand-ins:\n{result.stderr}",
                  file=sys.stderr)
            failed = True
    elsewhere = []
    for f in files:
        if f in targets or f.startswith("scripts/") or not f.endswith((".cpp", ".h", ".mm")):
            continue
        with open(os.path.join(ROOT, f), encoding="utf-8", errors="replace") as text:
            if "__APPLE__" in text.read():
                elsewhere.append(f)
    print("Compiled against the SDK stand-ins: " + ", ".join(sorted(targets)))
    print("Apple branches compiled only on a Mac: " + ", ".join(elsewhere))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
