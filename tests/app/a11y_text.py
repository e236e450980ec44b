"""Waits until the running program shows a text, read through its accessibility tree.

usage: a11y_text.py TEXT [SECONDS]    exit 0 when a widget named TEXT is there, 1 otherwise
"""
import sys
import time

from a11y_tree import everything


def shown(text):
    for accessible in everything():
        try:
            if accessible.name == text:
                return True
        except Exception:  # a widget that went away while it was read
            pass
    return False


text, seconds = sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 10
deadline = time.monotonic() + seconds
while time.monotonic() < deadline:
    if shown(text):
        sys.exit(0)
    time.sleep(0.2)
print(f"not shown: {text!r}")
sys.exit(1)
