"""Waits until the running program shows a text, read through its accessibility tree.

usage: a11y_text.py TEXT [SECONDS]    exit 0 when a widget named TEXT is there, 1 otherwise
"""
import sys
import time

import pyatspi


def names(accessible):
    try:
        yield accessible.name
        # A table's cells are no texts of the program's own, and a long history has millions.
        if accessible.getRole() == pyatspi.ROLE_TABLE:
            return
        for i in range(accessible.childCount):
            yield from names(accessible.getChildAtIndex(i))
    except Exception:  # a widget that went away while it was read
        return


def shown(text):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and text in names(app):
            return True
    return False


text, seconds = sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 10
deadline = time.monotonic() + seconds
while time.monotonic() < deadline:
    if shown(text):
        sys.exit(0)
    time.sleep(0.2)
print(f"not shown: {text!r}")
sys.exit(1)
