#!/usr/bin/env python3
"""Prints what a screen reader finds of one process over AT-SPI, as JSON on one line.

usage: read_accessibility.py PID

The output is a list of the process's accessible objects, depth first from its windows:
{"depth", "role", "name", "description", "states", "x", "y", "width", "height"}. Role and
state names are AT-SPI's ("dialog", "push button"; "modal", "focused"). An empty list means
that the process has not registered (yet).
"""
import json
import sys

import pyatspi


def node(accessible, depth):
    try:
        extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        box = (extents.x, extents.y, extents.width, extents.height)
    except NotImplementedError:
        box = (0, 0, 0, 0)
    states = accessible.getState().getStates()
    return {
        "depth": depth,
        "role": accessible.getRoleName(),
        "name": accessible.name or "",
        "description": accessible.description or "",
        "states": sorted(pyatspi.stateToString(s) for s in states),
        "x": box[0], "y": box[1], "width": box[2], "height": box[3],
    }


def walk(accessible, depth, out):
    out.append(node(accessible, depth))
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)


def main():
    pid = int(sys.argv[1])
    out = []
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.get_process_id() != pid:
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None:
                walk(window, 0, out)
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    main()
