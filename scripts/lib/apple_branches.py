#!/usr/bin/env python3
"""Compiles every macOS-only file on Linux, against stand-ins of the SDK.

The macOS-only files are those named *_mac.*, *_macos.* or *.mm. Each is compiled with clang
(syntax and semantics, no object) with the flags of its Linux sibling from the build's
compile_commands.json (the file of the same name with another platform suffix, or without
one: tray_wait_mac.cpp borrows tray_wait.cpp's), for a Darwin target at the oldest macOS
the bundle may promise (so clang defines __APPLE__ and checks every call against its
availability: an unguarded call newer than the target fails -Werror=unguarded-availability-new),
with libc++, warnings as errors, and scripts/lib/apple_sdk first on the include path:
declarations of the few Apple calls the files use, typed from Apple's documentation, with
their availability. Linux's C library headers stand in for the SDK's. The .mm files are
compiled as Objective-C++ with ARC, as the build compiles them. A few portable files that have
Apple branches are compiled the same way (EXTRA); the other files with an __APPLE__ branch
are listed as compiled only on a Mac. Before the files, a table of small fixtures shows that
the availability and ARC rules do fail what they should (CONTROLS).

usage: apple_branches.py BUILD_DIR [MACOS_VERSION]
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
# The oldest macOS that the bundle may promise (Qt 6.8's, and the helper's own floor).
OLDEST_MACOS = "12.0"
# clang predefines these nullability spellings for Darwin targets; glibc's headers, standing
# in for the SDK's, use the names for attributes of their own.
DARWIN_ONLY_MACROS = ["-U__nonnull", "-U__nullable", "-U__null_unspecified"]
FORCED = ["-stdlib=libc++", "-D_GNU_SOURCE", "-Werror", "-Werror=unguarded-availability-new",
          "-fsyntax-only"] + DARWIN_ONLY_MACROS
OBJCXX = ["-x", "objective-c++", "-fobjc-arc", "-fblocks"]

# Fixtures compiled with the same flags: (what it shows, macOS target, source, the error it
# must fail with, or None where it must compile).
CONTROLS = [
    ("an unguarded macOS 14 call at macOS 12", "12.0",
     "#import <AppKit/AppKit.h>\nvoid f() { [NSApp activate]; }\n",
     "'activate' is only available on macOS 14.0 or newer"),
    ("the same call behind @available", "12.0",
     "#import <AppKit/AppKit.h>\n"
     "void f() { if (@available(macOS 14.0, *)) [NSApp activate]; }\n", None),
    ("the same call unguarded at macOS 14", "14.0",
     "#import <AppKit/AppKit.h>\nvoid f() { [NSApp activate]; }\n", None),
    ("an unguarded macOS 13 class at macOS 12", "12.0",
     "#import <ServiceManagement/ServiceManagement.h>\n"
     "void f() { (void)SMAppService.mainAppService; }\n",
     "'SMAppService' is only available on macOS 13.0 or newer"),
    ("a function marked for macOS 13 calling it", "12.0",
     "#import <ServiceManagement/ServiceManagement.h>\n"
     "void f() API_AVAILABLE(macos(13.0)) { (void)SMAppService.mainAppService; }\n", None),
    ("a release sent by hand (ARC is on)", "12.0",
     "#import <Foundation/Foundation.h>\nvoid f(NSObject* o) { [o release]; }\n",
     "ARC forbids explicit message send of 'release'"),
    ("a cast of an integer to an object pointer without __bridge (ARC is on)", "12.0",
     "#import <Foundation/Foundation.h>\n"
     "NSObject* f(unsigned long long id) { return reinterpret_cast<NSObject*>(id); }\n",
     "is disallowed with ARC"),
]


def tracked():
    return subprocess.run(["git", "-C", ROOT, "ls-files"], check=True, capture_output=True,
                          text=True).stdout.split()


def mac_files(files):
    """The macOS-only sources; a macOS-only header is compiled in the files that include it."""
    return [f for f in files
            if MAC_FILE.search(f) and not f.startswith("scripts/") and not f.endswith(".h")]


def sibling(path, compiled):
    """The compiled file whose flags `path` takes: same folder, same stem."""
    folder, name = os.path.split(path)
    stem = re.sub(r"(_mac|_macos)?\.[^.]+$", "", name)
    for candidate in sorted(compiled):
        cfolder, cname = os.path.split(candidate)
        if cfolder == folder and re.fullmatch(re.escape(stem) + r"(_[a-z]+)?\.cpp", cname):
            return candidate
    return None


def host_include_dirs():
    """libc++'s headers and the C library's multiarch folder, which a Darwin target's header
    search leaves out."""
    probe = subprocess.run(["clang++", "-stdlib=libc++", "-E", "-x", "c++", "-", "-v"],
                           input="", capture_output=True, text=True).stderr
    libcxx = [line.strip() for line in probe.splitlines() if line.strip().endswith("c++/v1")]
    multiarch = subprocess.run(["clang++", "-print-multiarch"], capture_output=True,
                               text=True).stdout.strip()
    dirs = ["-isystem", libcxx[0]] if libcxx else []
    return dirs + (["-idirafter", "/usr/include/" + multiarch] if multiarch else [])


def darwin_flags(macos):
    return ["--target=" + os.uname().machine.replace("aarch64", "arm64") + "-apple-macos" + macos]


def clang_command(entry, path, macos, host_dirs):
    args = entry.get("arguments") or shlex.split(entry["command"])
    kept, skip = ["clang++"] + darwin_flags(macos) + ["-isystem", STAND_INS] + host_dirs, False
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
        kept += OBJCXX
    return kept + FORCED + [os.path.join(ROOT, path)]


def run_controls(host_dirs):
    """Each fixture compiles, or fails, as its row says; True when all do."""
    ok = True
    for what, macos, source, error in CONTROLS:
        command = (["clang++"] + darwin_flags(macos) + ["-isystem", STAND_INS] + host_dirs +
                   ["-std=c++20"] + OBJCXX + FORCED + ["-"])
        result = subprocess.run(command, input=source, capture_output=True, text=True)
        if error is None and result.returncode != 0:
            print(f"Control '{what}' does not compile:\n{result.stderr}", file=sys.stderr)
            ok = False
        elif error is not None and (result.returncode == 0 or error not in result.stderr):
            print(f"Control '{what}' does not fail with \"{error}\":\n{result.stderr}",
                  file=sys.stderr)
            ok = False
    return ok


def main(build_dir, macos=OLDEST_MACOS):
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    by_file = {os.path.relpath(os.path.normpath(e["file"]), ROOT): e for e in commands}
    files = tracked()
    targets = {f: sibling(f, by_file) for f in mac_files(files)}
    targets.update(EXTRA)
    host_dirs = host_include_dirs()
    failed = not run_controls(host_dirs)
    for path, borrowed in sorted(targets.items()):
        if borrowed in by_file:
            entry = by_file[borrowed]
        else:
            print(f"{path}: no Linux sibling with a compile command in {build_dir}",
                  file=sys.stderr)
            failed = True
            continue
        result = subprocess.run(clang_command(entry, path, macos, host_dirs), cwd=entry["directory"],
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
    print(f"Compiled for macOS {macos} against the SDK stand-ins: " + ", ".join(sorted(targets)))
    print("Apple branches compiled only on a Mac: " + ", ".join(elsewhere))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
