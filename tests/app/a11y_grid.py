"""Works the running program through its accessibility tree, as assistive technology does.

usage: a11y_grid.py press NAME        presses the button named NAME
       a11y_grid.py cells NAME        prints the rows of the table named NAME, cells split by tabs
       a11y_grid.py showing NAME      exit 0 once the table named NAME is on screen, 1 otherwise
"""
import sys
import time

import pyatspi


def find(accessible, name, roles):
    try:
        if accessible.name == name and accessible.getRole() in roles:
            return accessible
        for i in range(accessible.childCount):
            found = find(accessible.getChildAtIndex(i), name, roles)
            if found is not None:
                return found
    except Exception:  # a widget that went away while it was read
        return None
    return None


def wait_for(name, roles, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            found = app is not None and find(app, name, roles)
            if found:
                return found
        time.sleep(0.2)
    print(f"not shown: {name!r}")
    sys.exit(1)


command, name = sys.argv[1], sys.argv[2]
if command == "press":
    button = wait_for(name, (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON,
                             pyatspi.ROLE_CHECK_BOX))
    button.queryAction().doAction(0)
elif command == "cells":
    table = wait_for(name, (pyatspi.ROLE_TABLE,)).queryTable()
    for row in range(table.nRows):
        print("\t".join(table.getAccessibleAt(row, column).name
                        for column in range(table.nColumns)))
elif command == "showing":
    table = wait_for(name, (pyatspi.ROLE_TABLE,))
    deadline = time.monotonic() + 10
    while not table.getState().contains(pyatspi.STATE_SHOWING):
        if time.monotonic() > deadline:
            print(f"not on screen: {name!r}")
            sys.exit(1)
        time.sleep(0.2)
else:
    print(__doc__)
    sys.exit(2)
