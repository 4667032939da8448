#!/usr/bin/env python3
"""Reads and edits the program's table state files for the end-to-end run and the demo.

  state_tool.py tick FILE NAME...        ticks every row whose product is NAME
  state_tool.py cell FILE NAME COLUMN    prints that cell of the first row named NAME
  state_tool.py rows FILE                prints the number of rows
"""
import json
import pathlib
import sys


def watch_column(table):
    # The watch flag sits just before the hidden link.
    return table["columns"] - 2


def main():
    command, path = sys.argv[1], pathlib.Path(sys.argv[2])
    table = json.loads(path.read_text(encoding="utf-8"))
    if command == "tick":
        names = set(sys.argv[3:])
        found = set()
        for row in table["rows"]:
            if row[0] in names:
                row[watch_column(table)] = "True"
                found.add(row[0])
        missing = names - found
        if missing:
            sys.exit(f"state_tool.py: no row named {sorted(missing)} in {path}")
        tmp = path.with_suffix(".tmp")
        tmp.write_text(json.dumps(table, ensure_ascii=False), encoding="utf-8")
        tmp.replace(path)
    elif command == "cell":
        name, column = sys.argv[3], int(sys.argv[4])
        for row in table["rows"]:
            if row[0] == name:
                print(row[column])
                return
        sys.exit(f"state_tool.py: no row named {name!r} in {path}")
    elif command == "rows":
        print(len(table["rows"]))
    else:
        sys.exit(f"state_tool.py: unknown command {command}")


if __name__ == "__main__":
    main()
