# SPDX-License-Identifier: GPL-3.0-or-later
"""The running program as a screen reader reaches it over AT-SPI: the program's node, a walk of
its tree, and a bounded wait for what a check needs. Shared by accessible_tree.py (under Xvfb)
and wayland_atspi.py (on a headless compositor)."""
import time

import pyatspi
from gi.repository import GLib


def wait_for(seconds, condition):
    """The first true value of condition() within seconds, else None."""
    deadline = time.monotonic() + seconds
    while True:
        # Events come in through the main loop.
        while GLib.MainContext.default().iteration(False):
            pass
        try:
            value = condition()
        except Exception:  # the tree changes under our feet while the program works
            value = None
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.1)


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def find_all(node, predicate, limit=100000):
    """Every node below node (node included) that fits, in tree order; none below None."""
    found, stack = [], [node]
    while stack and limit > 0:
        current = stack.pop()
        limit -= 1
        if current is None:
            continue
        if predicate(current):
            found.append(current)
        # Cells hold no children: the tables' rows are not walked one by one.
        if current.getRoleName() not in ("table",):
            stack.extend(reversed(children(current)))
    return found


def first(node, predicate):
    nodes = find_all(node, predicate)
    return nodes[0] if nodes else None


def find(node, role, name):
    """The first node of that role (its name, as "push button") and that accessible name."""
    return first(node, lambda n: n.getRoleName() == role and n.name == name)


def has_state(node, state):
    return node.getState().contains(state)


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app is not None and app.name == "varnel":
            return app
    return None
