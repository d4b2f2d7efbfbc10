#!/usr/bin/env python3
"""Fails when a Linux-only header or call appears outside a Linux file or a __linux__ guard.

Linux files are those named *_linux.* and the tests named *_linux_test.cpp, which
tests/CMakeLists.txt builds only with VANTOREL_LINUX_TESTS. Comments do not count; string
literals do ("/proc/self/fd"). A line counts as guarded inside #ifdef __linux__, #if defined(__linux__)
(joined with && at most) and the #else of #ifndef __linux__ / #if !defined(__linux__).

usage: platform_check.py [ROOT]   (default: the repository holding this script)
"""
import os
import re
import subprocess
import sys

LINUX_ONLY = [
    (r"<linux/", "a <linux/...> header"),
    (r"<sys/(prctl|epoll|inotify|eventfd|signalfd|timerfd|sendfile|sysinfo|vfs|statfs|auxv|"
     r"fsuid|personality|sysmacros)\.h>", "a Linux-only <sys/...> header"),
    (r"<(mntent|endian|byteswap|malloc)\.h>", "a header macOS does not have"),
    (r"\bTCP_INFO\b|\bstruct\s+tcp_info\b", "TCP_INFO (macOS: TCP_CONNECTION_INFO)"),
    (r"/proc\b", "/proc"),
    (r"\bepoll_\w+", "epoll"),
    (r"\binotify_\w+", "inotify"),
    (r"\bMSG_NOSIGNAL\b", "MSG_NOSIGNAL"),
    (r"\bSOCK_(CLOEXEC|NONBLOCK)\b", "SOCK_CLOEXEC / SOCK_NONBLOCK"),
    (r"\bpipe2\b", "pipe2"),
    (r"\baccept4\b", "accept4"),
    (r"\bprctl\b|\bPR_SET_\w+", "prctl"),
    (r"\bO_(TMPFILE|PATH|NOATIME|DIRECT)\b", "a Linux-only open flag"),
    (r"\b(eventfd|signalfd|timerfd_\w+|memfd_create|getauxval|statx|renameat2|"
     r"copy_file_range|posix_fallocate|pthread_getattr_np|sched_[gs]etaffinity)\b",
     "a Linux-only call"),
    (r"\bunshare\b|\bCLONE_NEW\w+|\bumount2\b|\bMNT_DETACH\b", "namespaces and mounts"),
    (r"\bSO_PEERCRED\b|\bSYS_\w+|\bsyscall\s*\(", "a Linux-only socket option or syscall"),
]
PATTERNS = [(re.compile(p), what) for p, what in LINUX_ONLY]
SOURCES = (".c", ".cc", ".cpp", ".h", ".hpp", ".m", ".mm", ".h.in", ".cpp.in")


def strip_comments(text):
    """Blanks // and /* */ comments, keeping string and character literals and line breaks."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def linux_condition(condition):
    """True when `condition` holds only on Linux; False when only elsewhere; None otherwise."""
    condition = condition.strip()
    if "||" in condition or "__linux__" not in condition:
        return None
    negated = re.search(r"!\s*defined\s*\(?\s*__linux__", condition)
    if negated and "&&" in condition:
        return None  # its #else holds on Linux and elsewhere
    return not negated


def guarded_lines(lines):
    """Yields (number, line, guarded) for every line."""
    stack = []  # per open #if: is its current branch Linux-only?
    for number, line in enumerate(lines, 1):
        directive = re.match(r"\s*#\s*(\w+)\s*(.*)", line)
        if directive:
            word, rest = directive.groups()
            if word == "ifdef":
                stack.append(["linux" if rest.strip() == "__linux__" else None])
            elif word == "ifndef":
                stack.append(["other" if rest.strip() == "__linux__" else None])
            elif word == "if":
                kind = linux_condition(rest)
                stack.append([{True: "linux", False: "other", None: None}[kind]])
            elif word == "elif" and stack:
                kind = linux_condition(rest)
                stack[-1][0] = {True: "linux", False: None, None: None}[kind]
            elif word == "else" and stack:
                stack[-1][0] = {"linux": None, "other": "linux", None: None}[stack[-1][0]]
            elif word == "endif" and stack:
                stack.pop()
        yield number, line, any(entry[0] == "linux" for entry in stack)


def tracked_sources(root):
    files = subprocess.run(["git", "-C", root, "ls-files"], check=True, capture_output=True,
                           text=True).stdout.split()
    return [f for f in files if f.endswith(SOURCES)]


def linux_file(path):
    """A file that only Linux builds compile, by its name: *_linux.* (a platform's file) or
    *_linux_test.cpp (a test that tests/CMakeLists.txt builds only with VANTOREL_LINUX_TESTS)."""
    return re.search(r"_linux(_test)?\.[^/]+$", path) is not None


def main(root):
    problems = []
    for path in tracked_sources(root):
        if linux_file(path):
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = strip_comments(f.read()).split("\n")
        for number, line, guarded in guarded_lines(lines):
            if guarded:
                continue
            for pattern, what in PATTERNS:
                if pattern.search(line):
                    problems.append(f"{path}:{number}: {what} outside a Linux file or "
                                    f"__linux__ guard: {line.strip()}")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print("Move it into a *_linux.* file behind a header named after the concept, guard "
              "it with __linux__, or (a test) name it *_linux_test.cpp.",
              file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..")))
