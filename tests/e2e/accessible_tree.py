#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The running program as a screen reader sees it over AT-SPI: its accessible tree, and its
commands carried out through accessible actions.

  accessible_tree.py APP_DIR NEXT_PAGE PAGE

APP_DIR is the program's folder (for its state files). The program has read PAGE once; the
test ticks a 7.7 product through its check box cell, copies NEXT_PAGE (where that product has
a new release) over PAGE and presses "Обновить": the tick must reach the state file and the
refresh must show a pop-up for the product. Every wait has a generous bound; nothing sleeps
for a fixed time.
"""
import json
import pathlib
import shutil
import sys

import pyatspi

import table_columns
from atspi_tree import find, find_all, has_state, program, wait_for

TABLE_77 = "Таблица обновлений для 1С:Предприятие 7.7"
TABLE_REGLAMENT = "Таблица обновлений регламентированной отчетности"
TABLE_81 = "Таблица обновлений для 1С:Предприятие 8.1"
PLATFORM_HEADERS = ["Наименование", "Последний релиз ", "Дата обновления", "Обновлять", ""]
REGLAMENT_HEADERS = ["Наименование", "Последний релиз ", "Дата обновления", "Квартал/год",
                     "Обновлять", ""]
TICKED_PRODUCT = "Бухгалтерский учет"
POPUP_CAPTION = "Доступны обновления !"

failures = []
# What the program told the screen reader: (event type, source, detail1).
events = []


def check(what, ok):
    print(("ok: " if ok else "FAILED: ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def do_action(node, name):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if name not in names:
        raise AssertionError(f"{node.getRoleName()} {node.name!r} has no action {name}: {names}")
    actions.doAction(names.index(name))


def column_headers(table):
    iface = table.queryTable()
    return [iface.getColumnDescription(c) for c in range(iface.nColumns)]


def state_watch(app_dir, file_name, product):
    table = json.loads((app_dir / file_name).read_text(encoding="utf-8"))
    columns = table_columns.layout_of(table)
    for row in table["rows"]:
        if row[columns["name"]] == product:
            return row[columns["watch"]]
    return None


def told(kind, source):
    return any(t == kind and s == source and d == 1 for t, s, d in events)


def main():
    app_dir, next_page, page = (pathlib.Path(p) for p in sys.argv[1:4])
    pyatspi.Registry.registerEventListener(
        lambda e: events.append((e.type, e.source, e.detail1)),
        "object:state-changed:checked", "object:state-changed:focused")

    app = wait_for(60, program)
    if not check("the program is on the accessibility bus", app is not None):
        return 1
    window = wait_for(30, lambda: find(app, "frame", "Варнел"))
    if not check("its main window is a frame named Варнел", window is not None):
        return 1

    # The header: three buttons and two links.
    for caption in ("Обновить", "Справка", "О программе"):
        check(f"a push button {caption}", find(window, "push button", caption) is not None)
    links = find_all(window, lambda n: n.getRoleName() == "link")
    check("two links, each named for the site it opens",
          len(links) == 2 and all(link.name.startswith("Открыть сайт ") for link in links))
    for caption in ("Свернуть в трей", "Свернуть", "Закрыть"):
        check(f"a caption button {caption}", find(window, "push button", caption) is not None)

    # The pages, by their tabs.
    tabs = [n.name for n in find_all(window, lambda n: n.getRoleName() == "page tab")]
    check("the page tabs Обновления and Настройки", tabs == [" Обновления ", " Настройки "])

    # The tables with their column headers, once the first refresh has filled them.
    tables = {}
    for name, headers in ((TABLE_77, PLATFORM_HEADERS), (TABLE_REGLAMENT, REGLAMENT_HEADERS),
                          (TABLE_81, PLATFORM_HEADERS)):
        table = wait_for(30, lambda: find(window, "table", name))
        if not check(f"a table named {name}", table is not None):
            return 1
        tables[name] = table
        check(f"... with the column headers {headers}", column_headers(table) == headers)
        header_cells = [table.getChildAtIndex(i) for i in range(len(headers))]
        check("... exposed as column header children",
              [c.getRoleName() for c in header_cells] == ["table column header"] * len(headers))
        filled = wait_for(30, lambda: table.queryTable().nRows > 0)
        check("... holding the page's rows", filled)
        watch = headers.index("Обновлять")
        cell = table.queryTable().getAccessibleAt(0, watch)
        check("... whose Обновлять cells are check boxes named Обновлять",
              cell is not None and cell.getRoleName() == "check box" and cell.name == "Обновлять")

    # The options page: switched to by its tab's action.
    options_tab = find(window, "page tab", " Настройки ")
    do_action(options_tab, "Press")
    options = {}
    for caption in ("Запускать при старте ОС", "Прятать в трей",
                    "Автоматический (проверять при запуске)"):
        options[caption] = wait_for(10, lambda: find(window, "check box", caption))
        check(f"an option check box {caption}", options[caption] is not None)
    skins = find(window, "list", "Скин")
    check("the skin list", skins is not None)
    shown = wait_for(10, lambda: has_state(skins, pyatspi.STATE_SHOWING))
    check("the options page is shown after its tab was pressed", shown)
    do_action(find(window, "page tab", " Обновления "), "Press")
    table_77 = tables[TABLE_77]
    check("the tables page is back", wait_for(10, lambda: has_state(table_77, pyatspi.STATE_SHOWING)))

    # A cell that takes the focus is the one the screen reader is told of.
    cells = table_77.queryTable()
    date = cells.getAccessibleAt(1, PLATFORM_HEADERS.index("Дата обновления"))
    do_action(date, "SetFocus")
    check("a cell's SetFocus gives it the focus, and the screen reader is told of that cell",
          wait_for(10, lambda: told("object:state-changed:focused", date)))

    # The tick through the check box cell's toggle action reaches the state file.
    iface = table_77.queryTable()
    row = next((r for r in range(iface.nRows)
                if iface.getAccessibleAt(r, 0).name == TICKED_PRODUCT), None)
    if not check(f"a row for {TICKED_PRODUCT} in the 7.7 table", row is not None):
        return 1
    tick = iface.getAccessibleAt(row, PLATFORM_HEADERS.index("Обновлять"))
    check("its check box starts unchecked", not has_state(tick, pyatspi.STATE_CHECKED))
    do_action(tick, "Toggle")
    check("Toggle checks it", wait_for(10, lambda: has_state(tick, pyatspi.STATE_CHECKED)))
    check("... and says so to the screen reader",
          wait_for(10, lambda: told("object:state-changed:checked", tick)))
    saved = wait_for(10, lambda: state_watch(app_dir, "TL77.tls", TICKED_PRODUCT)
                     == table_columns.WATCHED)
    check("... and the tick is in TL77.tls", saved)

    # The refresh through the button's press action: the new page brings a pop-up.
    shutil.copyfile(next_page, page)
    try:
        do_action(find(window, "push button", "Обновить"), "Press")
    except GLib.Error as error:
        # A slow refresh may outlast the call's reply; what it does is what counts.
        print(f"note: the press returned {error}", flush=True)
    popup = wait_for(60, lambda: find(app, "frame", POPUP_CAPTION))
    if not check("Обновить brings a pop-up frame named " + POPUP_CAPTION, popup is not None):
        return 1
    check("the pop-up tells the product in its description",
          wait_for(10, lambda: TICKED_PRODUCT in popup.description))
    link = find(popup, "link", "Страница релиза")
    check("the pop-up's link is a link named Страница релиза", link is not None)
    check("... that can be pressed",
          link is not None and "Press" in [link.queryAction().getName(i)
                                           for i in range(link.queryAction().nActions)])
    close = find(popup, "push button", "Закрыть")
    check("the pop-up has a close button", close is not None)
    if close is not None:
        do_action(close, "Press")
        check("pressing it hides the pop-up",
              wait_for(10, lambda: not has_state(popup, pyatspi.STATE_SHOWING)))

    if failures:
        print(f"{len(failures)} check(s) failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
