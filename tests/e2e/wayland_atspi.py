#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Looks at the running program through AT-SPI, as a screen reader does, where no input can
be sent (a headless Wayland compositor). Each command waits up to 30 s for what it checks
and exits 0 once it holds, 1 when it never does.

    wayland_atspi.py window TITLE COUNT   COUNT windows of the program titled TITLE are showing
    wayland_atspi.py options              the options page's tab is pressed: before, its check
                                          boxes are not showing; after, they are
"""
import sys

import pyatspi

from atspi_tree import children, first, has_state, program, wait_for

OPTIONS_TAB = "Настройки"
OPTIONS_CHECK_BOX = "Запускать при старте ОС"


def showing(node):
    return has_state(node, pyatspi.STATE_SHOWING)


def showing_windows(title):
    app = program()
    if app is None:
        return 0
    return sum(1 for w in children(app) if w is not None and w.name == title and showing(w))


def check_box():
    return first(program(), lambda n: n.getRole() == pyatspi.ROLE_CHECK_BOX and n.name == OPTIONS_CHECK_BOX)


def options():
    tab = None

    def tab_found():
        nonlocal tab
        tab = first(program(), lambda n: n.getRole() == pyatspi.ROLE_PAGE_TAB and n.name.strip() == OPTIONS_TAB)
        return tab is not None

    if not wait_for(30, tab_found):
        print("no page tab " + OPTIONS_TAB, file=sys.stderr)
        return 1
    if showing(check_box()):
        print("the options are showing before their tab was pressed", file=sys.stderr)
        return 1
    action = tab.queryAction()
    action.doAction(0)
    if not wait_for(30, lambda: showing(check_box())):
        print("the options did not come up", file=sys.stderr)
        return 1
    return 0


def main():
    if sys.argv[1] == "window":
        title, count = sys.argv[2], int(sys.argv[3])
        if wait_for(30, lambda: showing_windows(title) == count):
            return 0
        print("%d windows titled %s, not %d" % (showing_windows(title), title, count), file=sys.stderr)
        return 1
    if sys.argv[1] == "options":
        return options()
    return 2


if __name__ == "__main__":
    sys.exit(main())
