#!/usr/bin/env python3
"""Prints the accessible tree of one running program as a screen reader reads it over AT-SPI.

  atspi_tree.py PID

One line per accessible object, depth first: its depth, role, name and description, separated by
tabs. Waits (up to a minute) for the program to show up on the accessibility bus; exits with 1
when it never does.
"""
import sys
import time

import pyatspi


def clean(text):
    return " ".join((text or "").split())


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app
        except Exception:
            continue
    return None


def walk(node, depth, out):
    try:
        out.append("\t".join([str(depth), node.getRoleName(), clean(node.name), clean(node.description)]))
        children = list(node)
    except Exception:
        return
    for child in children:
        if child is not None:
            walk(child, depth + 1, out)


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + 60
    app = find_application(pid)
    while app is None and time.monotonic() < deadline:
        time.sleep(0.1)
        app = find_application(pid)
    if app is None:
        print("no application with process %d on the accessibility bus" % pid, file=sys.stderr)
        return 1
    lines = []
    walk(app, 0, lines)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
