#!/usr/bin/env python3
"""Fails when an #include runs up the layers.

The program's folders form one flow, lowest first: base, config, zone, store, sync, tray,
tray/qt, app. A file may include its own folder and the folders below it, never one
above, and so may the files of their sub-folders (store/samples/ is in store/; tray/qt/
is a layer of its own). Each run first checks itself on a small tree with upward includes
planted in sub-folders, and fails if it misses one. tests/, tools/, bench/ and fuzz/ sit
outside the flow and may include anything.
Only quoted includes of the repository's own files count ("store/rows.h").

usage: layer_check.py [ROOT]   (default: the repository holding this script)
"""
import os
import re
import sys
import tempfile

LAYERS = ["base", "config", "zone", "store", "sync", "tray", "tray/qt", "app"]
SOURCE_SUFFIXES = (".h", ".cpp", ".mm", ".in")
INCLUDE = re.compile(r'^\s*#\s*(?:include|import)\s+"([^"]+)"')


def layer_of(path):
    """The layer a repository path belongs to (the deepest matching folder), or None."""
    best = None
    for layer in LAYERS:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def sources(root):
    """(relative path, layer) of every source file in the layers' folders and their sub-folders."""
    seen = set()
    for layer in LAYERS:
        for folder, subfolders, names in os.walk(os.path.join(root, layer)):
            subfolders.sort()
            for name in sorted(names):
                relative = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                if name.endswith(SOURCE_SUFFIXES) and relative not in seen:
                    seen.add(relative)
                    yield relative, layer_of(relative)


def violations(root):
    found = []
    for relative, layer in sources(root):
        with open(os.path.join(root, relative), encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = layer_of(match.group(1))
                if target and LAYERS.index(target) > LAYERS.index(layer):
                    found.append(f"{relative}:{number}: includes {match.group(1)}, "
                                 f"from {target}/, a layer above {layer}/")
    return found


def check_finds_planted_includes():
    """The check on a small tree with upward includes planted deep down, one of them from a
    layer into its own sub-folder's layer (tray/ into tray/qt/): a check that stopped looking
    somewhere would pass the repository without saying so."""
    planted = {
        "store/samples/one_pass.h": '#include "sync/perform_sync.h"\n',
        "tray/qt/deep/dialog.cpp": '#include "app/tray_launch.h"\n',
        "tray/logic/menu.h": '#include "tray/qt/qt_ui.h"\n',
        "zone/rules/table.h": '#include "store/rows.h"\n',
        "sync/ok/fine.cpp": '#include "store/rows.h"\n#include "sync/ok/fine.h"\n',
    }
    with tempfile.TemporaryDirectory() as tree:
        for relative, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(tree, relative)), exist_ok=True)
            with open(os.path.join(tree, relative), "w", encoding="utf-8") as f:
                f.write(text)
        found = violations(tree)
    expected = ["store/samples/one_pass.h:1: includes sync/perform_sync.h, from sync/, "
                "a layer above store/",
                "tray/logic/menu.h:1: includes tray/qt/qt_ui.h, from tray/qt/, "
                "a layer above tray/",
                "tray/qt/deep/dialog.cpp:1: includes app/tray_launch.h, from app/, "
                "a layer above tray/qt/",
                "zone/rules/table.h:1: includes store/rows.h, from store/, a layer above zone/"]
    return sorted(found) == expected


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(here))
    if not check_finds_planted_includes():
        print("layer_check: missed an include planted in a sub-folder of a test tree",
              file=sys.stderr)
        return 1
    found = violations(root)
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"layer_check: {len(found)} include(s) run up the layers "
              f"({' < '.join(LAYERS)})", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
