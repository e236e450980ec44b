"""Works the running program through its accessibility tree, as assistive technology does.

usage: a11y_grid.py press NAME        presses the button named NAME
       a11y_grid.py cells NAME [N]    prints the rows (the first N) of the table named NAME, cells
                                      split by tabs
       a11y_grid.py rows NAME         prints how many rows the table named NAME reports
       a11y_grid.py columns NAME      prints the column titles of the table named NAME, split by tabs
       a11y_grid.py showing NAME      exit 0 once the table named NAME is on screen, 1 otherwise
       a11y_grid.py state NAME        prints "checked" or "unchecked" for the button named NAME
       a11y_grid.py description NAME  prints the description of the button named NAME
       a11y_grid.py blank             prints how many buttons are named with blanks only
"""
import sys
import time

import pyatspi
from a11y_tree import everything


def wait_for(name, roles, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for accessible in everything():
            try:
                if accessible.name == name and accessible.getRole() in roles:
                    return accessible
            except Exception:  # a widget that went away while it was read
                pass
        time.sleep(0.2)
    print(f"not shown: {name!r}")
    sys.exit(1)


BUTTONS = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)
command, name = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
if command == "press":
    wait_for(name, BUTTONS).queryAction().doAction(0)
elif command == "state":
    checked = wait_for(name, BUTTONS).getState().contains(pyatspi.STATE_CHECKED)
    print("checked" if checked else "unchecked")
elif command == "description":
    print(wait_for(name, BUTTONS).description)
elif command == "blank":
    print(sum(1 for accessible in everything() if accessible.getRole() in BUTTONS
              and accessible.name and not accessible.name.strip()))
elif command == "cells":
    table = wait_for(name, (pyatspi.ROLE_TABLE,)).queryTable()
    rows = min(table.nRows, int(sys.argv[3])) if len(sys.argv) > 3 else table.nRows
    for row in range(rows):
        print("\t".join(table.getAccessibleAt(row, column).name
                        for column in range(table.nColumns)))
elif command == "rows":
    print(wait_for(name, (pyatspi.ROLE_TABLE,)).queryTable().nRows)
elif command == "columns":
    table = wait_for(name, (pyatspi.ROLE_TABLE,)).queryTable()
    print("\t".join(table.getColumnDescription(column) for column in range(table.nColumns)))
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
