#!/usr/bin/env python3
"""Prints the screen box "x y width height" of each shown node of an
application whose accessible name is NAME, one a line in the tree's order,
as the desktop's AT-SPI registry shows it; waits up to 15 seconds for one,
then fails with a message.

Usage: find_atspi.py APPLICATION-NAME NAME"""
import sys
import time

import pyatspi


def find(node, name, found):
    if node.name == name:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if box.width > 0 and box.height > 0:
            found.append(box)
    for child in node:
        if child is not None:
            find(child, name, found)


def main():
    application, name = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == application:
                found = []
                find(app, name, found)
                if found:
                    for box in found:
                        print(box.x, box.y, box.width, box.height)
                    return 0
        time.sleep(0.2)
    print("no node named %r in %r on the accessibility bus" % (name, application),
          file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
