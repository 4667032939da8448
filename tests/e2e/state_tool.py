#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads and edits the program's table state files for the end-to-end run and the demo.

  state_tool.py tick FILE NAME...        ticks every row whose product is NAME
  state_tool.py tick-all FILE            ticks every row
  state_tool.py cell FILE NAME COLUMN    prints that cell of the first row named NAME; COLUMN
                                         is name, release, date, quarterYear, watch or link
  state_tool.py rows FILE                prints the number of rows
"""
import json
import pathlib
import sys

import table_columns


def save(path, table):
    tmp = path.with_suffix(".tmp")
    tmp.write_text(json.dumps(table, ensure_ascii=False), encoding="utf-8")
    tmp.replace(path)


def main():
    command, path = sys.argv[1], pathlib.Path(sys.argv[2])
    table = json.loads(path.read_text(encoding="utf-8"))
    columns = table_columns.layout_of(table)
    name_column = columns["name"]
    if command == "tick":
        names = set(sys.argv[3:])
        found = set()
        for row in table["rows"]:
            if row[name_column] in names:
                row[columns["watch"]] = table_columns.WATCHED
                found.add(row[name_column])
        missing = names - found
        if missing:
            sys.exit(f"state_tool.py: no row named {sorted(missing)} in {path}")
        save(path, table)
    elif command == "tick-all":
        for row in table["rows"]:
            row[columns["watch"]] = table_columns.WATCHED
        save(path, table)
    elif command == "cell":
        name, column = sys.argv[3], columns.get(sys.argv[4])
        if column is None or sys.argv[4] == "count":
            sys.exit(f"state_tool.py: no column {sys.argv[4]!r} in {path}")
        for row in table["rows"]:
            if row[name_column] == name:
                print(row[column])
                return
        sys.exit(f"state_tool.py: no row named {name!r} in {path}")
    elif command == "rows":
        print(len(table["rows"]))
    else:
        sys.exit(f"state_tool.py: unknown command {command}")


if __name__ == "__main__":
    main()
