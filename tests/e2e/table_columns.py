# SPDX-License-Identifier: GPL-3.0-or-later
"""The columns of the release tables and the texts of the watch flag, for the scripts.

They are read from the C++ header that owns them, src/parser/table_columns.h, so that the
program, its tests and the scripts can't disagree.
"""
import pathlib
import re

_HEADER = pathlib.Path(__file__).resolve().parents[2] / "src" / "parser" / "table_columns.h"


def _read():
    text = _HEADER.read_text(encoding="utf-8")
    layouts = {}
    for kind, body in re.findall(r"inline constexpr TableColumns k(\w+)Columns\{(.*?)\};", text, re.S):
        layouts[kind.lower()] = {
            name: None if value == "kNoColumn" else int(value)
            for name, value in re.findall(r"\.(\w+)\s*=\s*(\w+)", body)
        }
    flags = dict(re.findall(r'inline constexpr std::string_view k(Watched|Unwatched) = "([^"]*)";', text))
    if set(layouts) != {"platform", "reglament"} or set(flags) != {"Watched", "Unwatched"}:
        raise RuntimeError(f"{_HEADER}: no column layouts or watch flag texts where expected")
    return layouts["platform"], layouts["reglament"], flags["Watched"], flags["Unwatched"]


PLATFORM, REGLAMENT, WATCHED, UNWATCHED = _read()


def layout_of(table):
    """The columns of a state file's table, told apart by their number."""
    for layout in (PLATFORM, REGLAMENT):
        if layout["count"] == table["columns"]:
            return layout
    raise ValueError(f"no table layout has {table['columns']} columns")
