#!/usr/bin/env python3
"""Uses one application as a screen reader does, over AT-SPI.

Usage: drive_atspi.py APPLICATION-NAME SLIDER TEXT-INPUT NEW-TEXT

Prints the tree (as read_atspi.py does), then sets the slider named SLIDER
to a quarter of its range through its Value interface and the text input
named TEXT-INPUT to NEW-TEXT through its EditableText interface, reads the
text back ("text<TAB>content"), runs the slider's "Increase" action
("increase<TAB>what it returned"), prints "acted" and for 4 seconds a line
"event<TAB>kind<TAB>role<TAB>name<TAB>detail" for each value, state, text or children
change of the application's nodes; last "after" and the tree once more.
A SLIDER or TEXT-INPUT of "-" is left out, to only listen."""
import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import read_atspi  # noqa: E402

EVENTS = [
    "object:property-change:accessible-value",
    "object:state-changed",
    "object:state-changed:selected",
    "object:text-changed",
    "object:children-changed",
]


def find_node(node, role, name):
    if node.getRoleName() == role and node.name == name:
        return node
    for child in node:
        if child is not None:
            found = find_node(child, role, name)
            if found is not None:
                return found
    return None


def print_tree(app):
    out = []
    read_atspi.walk(app, 0, out)
    print("\n".join(out), flush=True)


def main():
    name, slider_name, input_name, new_text = sys.argv[1:5]
    deadline = time.monotonic() + 15
    while True:
        app = read_atspi.find_application(name)
        if app is not None and app.childCount > 0 and app[0].childCount > 0:
            break
        if time.monotonic() > deadline:
            print("no application %r on the accessibility bus" % name, file=sys.stderr)
            return 1
        time.sleep(0.2)
    print_tree(app)
    slider = None if slider_name == "-" else find_node(app, "slider", slider_name)
    field = None if input_name == "-" else find_node(app, "text", input_name)
    if (slider is None) != (slider_name == "-") or (field is None) != (input_name == "-"):
        print("no slider %r or text %r" % (slider_name, input_name), file=sys.stderr)
        return 1

    from gi.repository import GLib

    def on_event(event):
        try:
            if event.host_application.name == name:
                print("event\t%s\t%s\t%s\t%d" % (event.type, event.source.getRoleName(),
                                                 event.source.name, event.detail1), flush=True)
        except Exception as error:  # a node gone meanwhile
            print("event error %r" % error, file=sys.stderr)

    for kind in EVENTS:
        pyatspi.Registry.registerEventListener(on_event, kind)

    def act():
        if slider is not None:
            value = slider.queryValue()
            value.currentValue = value.minimumValue + (value.maximumValue - value.minimumValue) / 4
        if field is not None:
            field.queryEditableText().setTextContents(new_text)
        GLib.timeout_add(300, read_back)
        return False

    def read_back():
        if field is not None:
            print("text\t%s" % field.queryText().getText(0, -1), flush=True)
        if slider is not None:
            action = slider.queryAction()
            names = [action.getName(i).lower() for i in range(action.nActions)]
            done = "increase" in names and action.doAction(names.index("increase"))
            print("increase\t%s" % done, flush=True)
        GLib.timeout_add(300, report)
        return False

    def report():
        print("acted", flush=True)
        GLib.timeout_add(4000, finish)
        return False

    def finish():
        pyatspi.Registry.stop()
        return False

    GLib.timeout_add(200, act)
    pyatspi.Registry.start()
    print("after", flush=True)
    print_tree(read_atspi.find_application(name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
