"""The running programs' accessibility trees, walked as assistive technology walks them."""
import pyatspi


def walk(accessible):
    """Yields the accessible and all below it, but not a table's cells: a long history has
    millions, which a reader asks for by row and column."""
    try:
        yield accessible
        if accessible.getRole() == pyatspi.ROLE_TABLE:
            return
        for i in range(accessible.childCount):
            yield from walk(accessible.getChildAtIndex(i))
    except Exception:  # a widget that went away while it was read
        return


def everything():
    """Every accessible of every program on the desktop."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None:
            yield from walk(app)
