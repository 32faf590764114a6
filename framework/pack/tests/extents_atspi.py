#!/usr/bin/env python3
"""Prints where the desktop's AT-SPI registry says a node lies on the
screen, as a screen reader's magnifier or a pointer tool reads it.

Usage: extents_atspi.py APPLICATION-NAME ROLE NAME
Prints "x<TAB>y<TAB>width<TAB>height" (screen coordinates) of the first
node of ROLE named NAME."""
import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_atspi  # noqa: E402
import read_atspi  # noqa: E402


def main():
    name, role, node_name = sys.argv[1:4]
    deadline = time.monotonic() + 15
    while True:
        app = read_atspi.find_application(name)
        node = drive_atspi.find_node(app, role, node_name) if app is not None else None
        if node is not None:
            break
        if time.monotonic() > deadline:
            print("no %s %r in %r" % (role, node_name, name), file=sys.stderr)
            return 1
        time.sleep(0.2)
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print("%d\t%d\t%d\t%d" % (box.x, box.y, box.width, box.height))
    return 0


if __name__ == "__main__":
    sys.exit(main())
