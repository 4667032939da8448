#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the two sample release pages of the demo (Windows-1251, like the real page).

earlier.html is the page as it was; later.html is the same page a few days on, with new
releases of the products listed in CHANGES. Run it again after editing the lists.
"""
import html
import pathlib
import random

HERE = pathlib.Path(__file__).resolve().parent

T77 = [
    "Бухгалтерский учет", "Бухгалтерский учет для Украины", "Бухгалтерский учет для Казахстана",
    "Зарплата и Кадры", "Торговля и склад", "Производство+Услуги+Бухгалтерия",
    "Комплексная конфигурация", "Бухгалтерия для бюджетных учреждений",
    "Зарплата и кадры бюджетного учреждения", "Упрощенная система налогообложения",
    "Бухгалтерия автотранспортного предприятия",
    "Бухгалтерский учет сельскохозяйственного предприятия", "Бухгалтерия строительной организации",
    "Налогоплательщик", "Воинский учет", "Деньги", "Бухгалтерия туристического агентства",
    "Бухгалтерия страховой компании", "Бухгалтерия гостиницы", "Бухгалтерия общественного питания",
    "Бухгалтерия ломбарда", "Бухгалтерия лизинговой компании", "Бухгалтерия медицинского учреждения",
    "Бухгалтерия управляющей компании ЖКХ", "Бухгалтерия рекламного агентства",
    "Бухгалтерия для некоммерческих организаций", "Бухгалтерия профсоюзной организации",
    "Расчет квартплаты и бухгалтерия ЖСК", "Бухгалтерия аптеки", "Бухгалтерия АЗС",
    "Торговля и склад для Украины", "Зарплата и Кадры для Украины",
]

T81 = [
    "Бухгалтерия предприятия", "Бухгалтерия предприятия КОРП", "Бухгалтерия предприятия базовая",
    "Управление торговлей", "Управление торговлей базовая", "Зарплата и управление персоналом",
    "Зарплата и кадры бюджетного учреждения", "Бухгалтерия бюджетного учреждения",
    "Бухгалтерия автономного учреждения", "Управление производственным предприятием",
    "Управление небольшой фирмой", "Комплексная автоматизация", "Розница", "Консолидация",
    "Документооборот", "Управление строительной организацией", "Общепит",
    "Медицина. Больничная аптека", "Упрощенная система налогообложения", "Налогоплательщик",
    "Предприниматель", "Управление корпоративными финансами", "Библиотека стандартных подсистем",
    "Бухгалтерия для Украины", "Управление торговым предприятием для Украины",
    "Зарплата и управление персоналом для Украины", "Бухгалтерия для Казахстана",
    "Управление торговлей для Казахстана", "Бухгалтерия сельскохозяйственного предприятия",
    "Бухгалтерия туристического агентства", "Бухгалтерия строительной организации",
    "Автосервис", "Управление автотранспортом", "Бухгалтерия ломбарда", "Бухгалтерия аптеки",
    "Управление сервисным центром",
]

REGLAMENT = [
    "Бухгалтерский учет", "Бухгалтерский учет (Украина)", "Зарплата и Кадры",
    "Производство+Услуги+Бухгалтерия", "Комплексная конфигурация",
    "Упрощенная система налогообложения", "Бухгалтерия для бюджетных учреждений",
    "Зарплата и кадры бюджетного учреждения", "Налогоплательщик", "Бухгалтерия предприятия",
    "Бухгалтерия предприятия КОРП", "Управление торговлей", "Зарплата и управление персоналом",
    "Управление производственным предприятием", "Бухгалтерия бюджетного учреждения",
    "Бухгалтерия автономного учреждения", "Управление небольшой фирмой",
    "Комплексная автоматизация", "Предприниматель", "Бухгалтерия сельскохозяйственного предприятия",
    "Бухгалтерия строительной организации", "Бухгалтерия автотранспортного предприятия",
    "Бухгалтерия страховой компании", "Бухгалтерия для некоммерческих организаций",
]

QUARTER = "4 квартал 2007 г."
NEXT_QUARTER = "1 квартал 2008 г."

# (table, name) -> the date of its new release in the later page; the release number's
# last part goes up by one.
CHANGES = {
    ("77", "Бухгалтерский учет"): "18.02.2008",
    ("77", "Зарплата и Кадры"): "18.02.2008",
    ("81", "Бухгалтерия предприятия"): "20.02.2008",
    ("81", "Зарплата и управление персоналом"): "21.02.2008",
    ("81", "Управление торговлей"): "19.02.2008",
    ("reg", "Бухгалтерский учет"): "22.02.2008",
}


def old_rows(kind, names, rng):
    rows = []
    for i, name in enumerate(names):
        day, month = rng.randint(1, 28), rng.choice([11, 12, 1, 2])
        year = 2008 if month <= 2 else 2007
        if month == 2:
            day = min(day, 14)
        date = f"{day:02d}.{month:02d}.{year}"
        if kind == "77":
            release = f"7.70.{rng.randint(120, 560)}"
        elif kind == "81":
            release = f"{rng.randint(1, 2)}.{rng.randint(0, 6)}.{rng.randint(1, 30)}.{rng.randint(1, 9)}"
        else:
            release = f"7.70.{rng.randint(300, 346)}" if i < 9 else f"1.{rng.randint(5, 6)}.{rng.randint(1, 20)}.{rng.randint(1, 9)}"
        # A few rows have no page of their own, as on the real site.
        link = None if i % 11 == 7 else f"/table_renew/release.php?t={kind}&id={i + 1}"
        rows.append({"name": name, "date": date, "release": release, "link": link,
                     "quarter": QUARTER if month >= 11 else NEXT_QUARTER})
    return rows


def later_rows(kind, rows):
    result = []
    for row in rows:
        row = dict(row)
        change = CHANGES.get((kind, row["name"]))
        if change:
            parts = row["release"].split(".")
            parts[-1] = str(int(parts[-1]) + 1)
            row["date"], row["release"] = change, ".".join(parts)
        result.append(row)
    return result


def e(text):
    return html.escape(text, quote=True)


def link_cell(row):
    if row["link"] is None:
        return "<td align=center>&nbsp;</td>"
    return f'<td align=center><a href="{e(row["link"])}" target="_blank">подробнее</a></td>'


def platform_table(title, rows):
    out = ['<table class="releases" width="100%" border="1" cellspacing="0" cellpadding="3">',
           f'<tr><th colspan="4" class="caption">{e(title)}</th></tr>',
           "<tr><th>Дата выхода</th><th>Конфигурация</th><th>Релиз</th><th>Описание</th></tr>"]
    for row in rows:
        out.append(f'<tr><td>{e(row["date"])}</td><td>{e(row["name"])}</td>'
                   f'<td>{e(row["release"])}</td>{link_cell(row)}</tr>')
    out.append("</table>")
    return "\n".join(out)


def reglament_table(rows):
    out = ['<table class="releases" width="100%" border="1" cellspacing="0" cellpadding="3">',
           '<tr><th colspan="5" class="caption">Обновления форм регламентированной отчетности</th></tr>',
           "<tr><th>Дата выхода</th><th>Квартал/год</th><th>Конфигурация</th><th>Релиз</th><th>Описание</th></tr>"]
    for row in rows:
        out.append(f'<tr><td>{e(row["date"])}</td><td>{e(row["quarter"])}</td><td>{e(row["name"])}</td>'
                   f'<td>{e(row["release"])}</td>{link_cell(row)}</tr>')
    out.append("</table>")
    return "\n".join(out)


def page(t77, reg, t81, stamp):
    news = "\n".join(
        f"<tr><td class=date>{d}</td><td>{e(t)}</td></tr>" for d, t in [
            ("14.02.2008", "Вышли новые релизы типовых конфигураций"),
            ("01.02.2008", "Изменен формат таблицы обновлений"),
            ("21.01.2008", "Обновлены формы отчетности за 4 квартал 2007 года"),
        ])
    return f"""<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=windows-1251">
<title>Таблица обновлений конфигураций 1С:Предприятие</title>
<style>body {{ font-family: Tahoma, sans-serif; font-size: 9pt }} .caption {{ background: #dde6f5 }}</style>
</head>
<body>
<table width="100%" cellspacing="0" cellpadding="0" id="layout">
<tr><td colspan="2">
  <table width="100%" id="header"><tr><td><a href="/"><b>Варнел</b></a></td>
  <td align="right">Обновлено: {stamp}</td></tr></table>
</td></tr>
<tr><td valign="top" width="180">
  <table id="menu" width="100%">
  <tr><td><a href="/">Главная</a></td></tr>
  <tr><td><a href="/table_renew/index.php">Таблица обновлений</a></td></tr>
  <tr><td><a href="/download/">Скачать программу</a></td></tr>
  </table>
  <table id="news" width="100%">
  <tr><th colspan="2">Новости</th></tr>
  {news}
  </table>
</td><td valign="top">
  <table id="legend" width="100%"><tr><td>Даты указаны по московскому времени. Ссылка
  &laquo;подробнее&raquo; ведет на страницу релиза.</td></tr></table>
{platform_table("Конфигурации для 1С:Предприятие 7.7", t77)}
<br>
{reglament_table(reg)}
<br>
<table id="note" width="100%"><tr><td>Релизы платформы 8.1 выпускаются отдельно.</td></tr></table>
{platform_table("Конфигурации для 1С:Предприятие 8.1", t81)}
</td></tr>
<tr><td colspan="2">
  <table id="footer" width="100%"><tr><td>&copy; 2006&ndash;2008 Варнел</td></tr></table>
</td></tr>
</table>
</body>
</html>
"""


def main():
    rng = random.Random(1977)
    t77 = old_rows("77", T77, rng)
    reg = old_rows("reg", REGLAMENT, rng)
    t81 = old_rows("81", T81, rng)
    (HERE / "earlier.html").write_bytes(page(t77, reg, t81, "15.02.2008").encode("cp1251"))
    later = page(later_rows("77", t77), later_rows("reg", reg), later_rows("81", t81), "22.02.2008")
    (HERE / "later.html").write_bytes(later.encode("cp1251"))


if __name__ == "__main__":
    main()
