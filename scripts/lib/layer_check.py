#!/usr/bin/env python3
"""Fails when an #include runs up the layers.

The program's folders form one flow, lowest first: base, config, zone, store, sync, menubar,
menubar/qt, app. A file may include its own folder and the folders below it, never one
above. tests/, tools/, bench/ and fuzz/ sit outside the flow and may include anything.
Only quoted includes of the repository's own files count ("store/rows.h").

usage: layer_check.py [ROOT]   (default: the repository holding this script)
"""
import os
import re
import sys

LAYERS = ["base", "config", "zone", "store", "sync", "menubar", "menubar/qt", "app"]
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


def violations(root):
    found = []
    for layer in LAYERS:
        folder = os.path.join(root, layer)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            relative = f"{layer}/{name}"
            with open(os.path.join(folder, name), encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = layer_of(match.group(1))
                    if target and LAYERS.index(target) > LAYERS.index(layer):
                        found.append(f"{relative}:{number}: includes {match.group(1)}, "
                                     f"from {target}/, a layer above {layer}/")
    return found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(here))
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
