#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The demo's release page grown to 150 rows a table, in Windows-1251, the page that the
footprint measurement and the page-check benchmark both read.

    grown_page.py OUT
"""
import pathlib
import random
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "share" / "demo"))
import make_pages as m  # noqa: E402

ROWS = 150


def main(out):
    rng = random.Random(1)

    def grow(names):
        return [f"{names[i % len(names)]} {i}" for i in range(ROWS)]

    page = m.page(m.old_rows("77", grow(m.T77), rng), m.old_rows("reg", grow(m.REGLAMENT), rng),
                  m.old_rows("81", grow(m.T81), rng), "15.02.2008")
    pathlib.Path(out).write_bytes(page.encode("cp1251"))


if __name__ == "__main__":
    main(sys.argv[1])
