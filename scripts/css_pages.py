# SPDX-License-Identifier: GPL-3.0-or-later
"""Release pages shaped like the real one, for the CSS corpus and the differential check.

The release tables stand at table positions 5, 6 and 8 (counted over nested tables too),
inside a layout table, each below its two heading rows; the bytes are Windows-1251 like the
real page's, with character references for what that code page lacks.
"""

FILLER = "<table><tr><td>меню</td></tr></table>\n"
NO_LINK = "<td>нет</td>"

# Text cells per product row of each table, in page order (the link cell comes after them).
TEXT_CELLS = {"TL77": 3, "TLReglament": 4, "TL81": 3}
HEADINGS = {
    "TL77": "<tr><th colspan=4>Конфигурации 7.7</th></tr>\n"
            "<tr><th>Дата</th><th>Наименование</th><th>Релиз</th><th>Описание</th></tr>\n",
    "TLReglament": "<tr><th colspan=5>Регламентированная отчетность</th></tr>\n"
                   "<tr><th>Дата</th><th>Квартал/год</th><th>Наименование</th><th>Релиз</th>"
                   "<th>Описание</th></tr>\n",
    "TL81": "<tr><th colspan=4>Конфигурации 8</th></tr>\n"
            "<tr><th>Дата</th><th>Наименование</th><th>Релиз</th><th>Описание</th></tr>\n",
}
ORDER = ("TL77", "TLReglament", "TL81")


def cell(html):
    """A cell's markup: given whole when it is a td or th of its own, else put into a td."""
    start = html.lstrip()[:3].lower()
    return html if start in ("<td", "<th") else "<td>" + html + "</td>"


def table(name, rows):
    """rows: lists of cell markup; the link cell is added when a row has only text cells."""
    out = "<table border=1>\n" + HEADINGS[name]
    for row in rows:
        cells = [cell(c) for c in row]
        if len(cells) == TEXT_CELLS[name]:
            cells.append(NO_LINK)
        out += "<tr>" + "".join(cells) + "</tr>\n"
    return out + "</table>\n"


def pack(cases, fill="пусто"):
    """Deals cases out in rows to the three tables in turn; returns {table: rows}. A case that
    holds a table of its own goes to the last release table, where it moves no table's
    position."""
    nested = [c for c in cases if "<table" in c.lower()]
    flat = [c for c in cases if "<table" not in c.lower()]
    tables = {name: [] for name in ORDER}
    i = 0
    while i < len(flat):
        for name in ORDER:
            n = TEXT_CELLS[name]
            if i < len(flat):
                tables[name].append(padded(flat[i:i + n], n, fill))
            i += n
    n = TEXT_CELLS["TL81"]
    tables["TL81"] += [padded(nested[i:i + n], n, fill) for i in range(0, len(nested), n)]
    return tables


def padded(row, n, fill):
    return row + [fill] * (n - len(row))


def page(tables, head="", doctype="", html_attrs="", body_start="", body_end=""):
    """The page's text (str). tables: {table name: rows}; head: markup for the head."""
    html = (doctype + "<html" + html_attrs + "><head>\n"
            '<meta http-equiv="Content-Type" content="text/html; charset=windows-1251">\n'
            "<title>Обновления</title>\n" + head + "</head><body>\n" + body_start +
            "<table width=100%><tr><td>\n"
            + FILLER * 4 + table("TL77", tables.get("TL77", [])) +
            table("TLReglament", tables.get("TLReglament", [])) + FILLER +
            table("TL81", tables.get("TL81", [])) + "</td></tr></table>\n" + body_end +
            "</body></html>\n")
    return html


def to_bytes(text):
    """Windows-1251 bytes; a letter the code page lacks becomes a character reference (so it
    must not stand in a style sheet, where references mean nothing: use CSS escapes there)."""
    return text.encode("cp1251", "xmlcharrefreplace")
