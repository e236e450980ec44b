"""Waits until the running program shows a tooltip holding a text, read through its accessibility
tree.

usage: a11y_tip.py TEXT [SECONDS]    exit 0 when a tooltip's text holds TEXT, 1 otherwise
"""
import sys
import time

import pyatspi
from a11y_tree import everything


def tips():
    for accessible in everything():
        try:
            if accessible.getRole() == pyatspi.ROLE_TOOL_TIP:
                yield accessible.name or accessible.queryText().getText(0, -1)
        except Exception:  # a widget that went away while it was read
            pass


text, seconds = sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 5
deadline = time.monotonic() + seconds
while time.monotonic() < deadline:
    if any(text in tip for tip in tips()):
        sys.exit(0)
    time.sleep(0.2)
print(f"no tooltip with {text!r}; tooltips: {list(tips())!r}")
sys.exit(1)
