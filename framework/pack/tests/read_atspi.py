#!/usr/bin/env python3
"""Prints the accessible tree of one application as the desktop's AT-SPI
registry shows it: one line per node, "depth<TAB>role<TAB>name<TAB>states
<TAB>value", states sorted and joined by commas ("pressable" for a node
that offers the "press" action).

Usage: read_atspi.py APPLICATION-NAME [--focus-events SECONDS]
Waits up to 15 seconds for the application to show a window with content.
With --focus-events it prints "ready" after the tree, then for SECONDS a
line "focus<TAB>role<TAB>name" for each node of the application that gains
the focus, as a screen reader hears of it."""
import sys
import time

import pyatspi

STATES = {
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_EDITABLE: "editable",
    pyatspi.STATE_SENSITIVE: "sensitive",
    pyatspi.STATE_SHOWING: "showing",
}


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def value_of(node):
    try:
        value = node.queryValue()
    except NotImplementedError:
        return ""
    return "%g/%g..%g" % (value.currentValue, value.minimumValue, value.maximumValue)


def pressable(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return False
    return any(action.getName(i).lower() == "press" for i in range(action.nActions))


def walk(node, depth, out):
    states = node.getState()
    shown = [text for state, text in STATES.items() if states.contains(state)]
    if pressable(node):
        shown.append("pressable")
    shown.sort()
    out.append("%d\t%s\t%s\t%s\t%s" % (depth, node.getRoleName(), node.name,
                                       ",".join(shown), value_of(node)))
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)


def main():
    name = sys.argv[1]
    deadline = time.monotonic() + 15
    while True:
        app = find_application(name)
        if app is not None and app.childCount > 0 and app[0].childCount > 0:
            break
        if time.monotonic() > deadline:
            names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
            print("no application %r with a window on the accessibility bus, only %r"
                  % (name, names), file=sys.stderr)
            return 1
        time.sleep(0.2)
    out = []
    walk(app, 0, out)
    print("\n".join(out))
    if len(sys.argv) > 3 and sys.argv[2] == "--focus-events":
        listen_for_focus(name, float(sys.argv[3]))
    return 0


def listen_for_focus(name, seconds):
    from gi.repository import GLib

    def on_focus(event):
        try:
            if event.detail1 == 1 and event.host_application.name == name:
                print("focus\t%s\t%s" % (event.source.getRoleName(), event.source.name),
                      flush=True)
        except Exception as error:  # a node gone meanwhile
            print("event error %r" % error, file=sys.stderr)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() and False)
    print("ready", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    sys.exit(main())
