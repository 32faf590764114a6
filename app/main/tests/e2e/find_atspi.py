#!/usr/bin/env python3
"""Prints the screen box "x y width height" and the name of each shown node
of an application whose accessible name is NAME (with --pattern, whose name
the regular expression NAME matches whole), one a line in the tree's order,
as the desktop's AT-SPI registry shows it; waits up to 15 seconds for one,
then fails with a message.

Usage: find_atspi.py APPLICATION-NAME NAME [--pattern]"""
import re
import sys
import time

import pyatspi


def find(node, matches, found):
    if node.name and matches(node.name):
        try:
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except NotImplementedError:
            box = None  # a node with no place on the screen
        if box is not None and box.width > 0 and box.height > 0:
            found.append((box, node.name))
    for child in node:
        if child is not None:
            find(child, matches, found)


def main():
    application, name = sys.argv[1], sys.argv[2]
    if sys.argv[3:] == ["--pattern"]:
        pattern = re.compile(name)
        matches = lambda text: pattern.fullmatch(text) is not None
    else:
        matches = lambda text: text == name
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == application:
                found = []
                find(app, matches, found)
                if found:
                    for box, text in found:
                        print(box.x, box.y, box.width, box.height, text)
                    return 0
        time.sleep(0.2)
    print("no node named %r in %r on the accessibility bus" % (name, application),
          file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
