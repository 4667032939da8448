#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the CSS corpus pages (NAME.html here) from the cases below, one page per property
or selector family, each cell one case. After a change, run this, then
scripts/record-css-corpus to record what Chromium reads of the pages."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
import css_pages  # noqa: E402

PAGES = {}


def add(name, css, cases, doctype="", html_attrs="", extra_head="", body_start=""):
    PAGES[name] = (css, cases, doctype, html_attrs, extra_head, body_start)


# --- display: every value, on divs and spans -------------------------------------------
add("display", """
.none { display: none } .contents { display: contents } .inline { display: inline }
.block { display: block } .ib { display: inline-block } .fr { display: flow-root }
.li { display: list-item } .flex { display: flex } .iflex { display: inline-flex }
.grid { display: grid } .igrid { display: inline-grid } .table { display: table }
.itable { display: inline-table } .tr { display: table-row } .tc { display: table-cell }
.trg { display: table-row-group } .thg { display: table-header-group }
.tfg { display: table-footer-group } .tcol { display: table-column }
.tcg { display: table-column-group } .tcap { display: table-caption }
.ruby { display: ruby } .rt { display: ruby-text }
.bflow { display: block flow } .iflowroot { display: inline flow-root }
.ili { display: inline list-item } .bflex { display: block flex } .bad { display: blah }
.rowflex { display: flex; flex-direction: row }
""", [
    "a<span class=none>скрыто</span>b",
    "a<div class=none>скрыто</div>b",
    "<div class=contents>один</div><div class=contents>два</div>",
    "<div class=inline>один</div><div class=inline>два</div>",
    "<span class=block>один</span><span class=block>два</span>",
    "x<span class=ib>один</span>y<div class=ib>два</div>z",
    "x<span class=fr>один</span>y",
    "x<span class=li>один</span>y",
    "x<span class=flex><span>a</span> <span>b</span></span>y",
    "x<span class=iflex><span>a</span> <span>b</span></span>y",
    "x<span class=grid><span>a</span><span>b</span></span>y",
    "x<span class=igrid><span>a</span><span>b</span></span>y",
    "<span class=table><span class=tr><span class=tc>a</span><span class=tc>b</span></span>"
    "<span class=tr><span class=tc>c</span><span class=tc>d</span></span></span>",
    "x<span class=itable><span class=tr><span class=tc>a</span><span class=tc>b</span></span>"
    "</span>y",
    "<div class=tc>a</div><div class=tc>b</div><div class=tc>c</div>",
    "<div class=tr>a</div><div class=tr>b</div>",
    "<div class=table><div class=tfg><div class=tr>низ</div></div><div class=trg>"
    "<div class=tr>тело</div></div><div class=thg><div class=tr>верх</div></div></div>",
    "<div class=table><div class=tcg><div class=tcol>кол</div></div>"
    "<div class=tr><div class=tc>a</div></div></div>",
    "x<span class=tcol>кол</span>y",
    "<div class=table><div class=tr><div class=tc>a</div></div>"
    "<div class=tcap>подпись</div></div>",
    "<span class=ruby>база<span class=rt>аннот</span></span>",
    "x<span class=bflow>a</span><span class=iflowroot>b</span><span class=ili>c</span>y",
    "x<span class=bflex><span>a</span><span>b</span></span>y",
    "x<div class=bad>a</div><span class=bad>b</span>y",
    "<p class=inline>один</p><p class=inline>два</p>",
    "a<b><span class=block>b</span></b>c",
    "<td class=block>ячейка <b>блок</b></td>",
    "<td style=\"display: none\">скрытая   ячейка <span>текст</span></td>",
    "<td style=\"display: contents\">ячейка <b>содержимое</b></td>",
    "<td style=\"display: inline\">ячейка <div>строчная</div></td>",
    "<ul><li class=inline>a</li><li class=inline>b</li></ul>",
    "<span class=rowflex>a<b>b</b>c</span>",
    "<table><tr class=block><td>a</td><td>b</td></tr><tr><td class=inline>c</td>"
    "<td class=inline>d</td></tr></table>",
    "a<br class=none>b<br class=block>c",
    "<select class=contents><option>o1<option>o2</select>",
])

# --- blockification: floats, absolute and fixed boxes, flex and grid items -------------
add("blockification", """
.fl { float: left } .frt { float: right } .fn { float: none }
.abs { position: absolute } .fix { position: fixed } .rel { position: relative }
.sticky { position: sticky } .static { position: static }
.flex { display: flex } .grid { display: grid } .iflex { display: inline-flex }
.ib { display: inline-block } .tc { display: table-cell } .it { display: inline-table }
.contents { display: contents }
""", [
    "a<span class=fl>плав</span>b",
    "a<span class=frt>плав</span>b",
    "a<span class=fn>нет</span>b",
    "a<span class=abs>абс</span>b",
    "a<span class=fix>фикс</span>b",
    "a<span class=rel>отн</span>b",
    "a<span class=sticky>липк</span>b",
    "a<span class=static>стат</span>b",
    "<div class=flex>текст <b>жирный</b> ещё</div>",
    "<div class=flex><span>a</span><span>b</span><i>c</i></div>",
    "<div class=grid><span>a</span>текст<span>b</span></div>",
    "x<span class=iflex><span>a</span><span class=ib>b</span></span>y",
    "a<span class=\"fl ib\">плав-ib</span>b",
    "a<span class=\"fl tc\">плав-tc</span>b",
    "a<span class=\"abs it\">абс-таблица</span>b",
    "a<span class=\"abs fl\">абс-плав</span>b",
    "<div class=flex><span class=contents><span>a</span><span>b</span></span></div>",
    "<div class=flex><span class=iflex><span>a</span><span>b</span></span>c</div>",
    "<div class=flex><span class=it>a</span><span class=tc>b</span></div>",
    "<div class=\"flex abs\"><span>a</span><span>b</span></div>",
    "a<b class=fl>плав<span class=fl>вложенный</span></b>b",
    "<span style=\"float: left; display: none\">нет</span>видно",
    "a<span style=\"position: absolute; display: contents\">сод<span>ержимое</span></span>b",
])

# --- visibility -------------------------------------------------------------------------
add("visibility", """
.vh { visibility: hidden } .vc { visibility: collapse } .vv { visibility: visible }
.vi { visibility: inherit } .vinit { visibility: initial } .vbad { visibility: none }
.hidkids span { visibility: hidden }
""", [
    "a<span class=vh>скрыто</span>b",
    "a<span class=vc>свёрнуто</span>b",
    "<span class=vh>x<span class=vv>видно</span>y</span>",
    "a<div class=vh>блок</div>b",
    "<div class=vh>x<div class=vv>видно</div>y</div>",
    "<span class=vh>x<span class=vi>наследует</span></span>z",
    "<span class=vh>x<span class=vinit>начальное</span></span>z",
    "<span class=vh>x<span class=vbad>плохое</span></span>z",
    "<div class=hidkids>a<span>b</span>c<b>d</b></div>",
    "<table><tr><td>a</td></tr><tr class=vc><td>b</td></tr><tr><td>c</td></tr></table>",
    "<table><tr><td>a</td><td class=vc>b</td><td>c</td></tr></table>",
    "<td class=vh>скрытая <span class=vv>видна</span> ячейка</td>",
    "<td class=vh>скрытая ячейка</td>",
    "<td style=\"visibility: collapse\">свёрнутая ячейка</td>",
    "a<span class=vh> </span>b",
    "a<span class=vh>x<br>y</span>b",
    "<ul class=vh><li>a</li><li class=vv>b</li></ul>",
    "<span class=vh style=\"display: block\">a</span>b",
])

# --- white-space and its longhands ------------------------------------------------------
WS = "  a   b \n  c\td  "
add("white-space", """
.normal { white-space: normal } .pre { white-space: pre } .nowrap { white-space: nowrap }
.prewrap { white-space: pre-wrap } .preline { white-space: pre-line }
.bs { white-space: break-spaces }
.wc-collapse { white-space-collapse: collapse } .wc-preserve { white-space-collapse: preserve }
.wc-breaks { white-space-collapse: preserve-breaks }
.wc-spaces { white-space-collapse: preserve-spaces }
.wc-bs { white-space-collapse: break-spaces }
.tw-nowrap { text-wrap-mode: nowrap } .tw-wrap { text-wrap-mode: wrap }
.two { white-space: preserve nowrap } .ws-bad { white-space: sideways }
.pre-then-collapse { white-space: pre; white-space-collapse: collapse }
""", [
    "<span class=normal>%s</span>" % WS,
    "<span class=pre>%s</span>" % WS,
    "<span class=nowrap>%s</span>" % WS,
    "<span class=prewrap>%s</span>" % WS,
    "<span class=preline>%s</span>" % WS,
    "<span class=bs>%s</span>" % WS,
    "<span class=wc-collapse>%s</span>" % WS,
    "<span class=wc-preserve>%s</span>" % WS,
    "<span class=wc-breaks>%s</span>" % WS,
    "<span class=wc-spaces>%s</span>" % WS,
    "<span class=wc-bs>%s</span>" % WS,
    "<span class=\"pre tw-wrap\">%s</span>" % WS,
    "<span class=\"preline tw-nowrap\">%s</span>" % WS,
    "<span class=two>%s</span>" % WS,
    "<span class=ws-bad>%s</span>" % WS,
    "<span class=pre-then-collapse>%s</span>" % WS,
    "<div class=pre>x  <span class=normal>  y   z  </span>  w</div>",
    "<td class=pre>  ячейка\n  pre  </td>",
    "<td style=\"white-space: pre-line\">  строка 1  \n  строка 2<br>  строка 3</td>",
    "<pre class=normal>  pre   normal\n  x</pre>",
    "<div class=preline>a\n\n\nb   c</div>",
    "<span class=pre>\nначало с перевода</span>",
    "<div class=pre>\nначало с перевода</div>",
    "a <span class=pre> b </span> c",
    "<span class=pre>\t\tтабы\t</span>",
    "<textarea class=normal>  t   a </textarea>x",
])

# --- text-transform ---------------------------------------------------------------------
add("text-transform", """
.up { text-transform: uppercase } .low { text-transform: lowercase }
.cap { text-transform: capitalize } .fw { text-transform: full-width }
.none { text-transform: none } .upfw { text-transform: uppercase full-width }
.fsk { text-transform: full-size-kana }
""", [
    "<span class=up>привет, мир ß ﬁ ŉ</span>",
    "<span class=low>ПРИВЕТ, МИР ΣΑΣ İ</span>",
    "<span class=cap>hello-world o'neil 3rd привет мир</span>",
    "<span class=fw>abc 123 ДА!</span>",
    "<span class=upfw>abc</span>",
    "<span class=up>x<span class=none>не трогать</span>y</span>",
    "<span class=up lang=tr>i ı istanbul</span>",
    "<span class=low lang=tr>I İ ISPARTA</span>",
    "<span class=cap lang=tr>istanbul izmir</span>",
    "<span class=up lang=az>i</span>",
    "<span class=low lang=lt>Ì Í Ĩ Į́</span>",
    "<span class=up lang=lt>i̇̀ į̇</span>",
    "<span class=up lang=el>άλφα ήταν Ήταν αΰ</span>",
    "<span class=up>άλφα без lang</span>",
    "<span class=cap lang=nl>ijsland ijmuiden</span>",
    "<span class=cap>ijsland без lang</span>",
    "<span class=up>ǆ ǈ</span><span class=cap> ǆemal</span>",
    "<span class=fsk>ァィゥ</span>",
    "<div lang=tr><span class=up>наследованный i</span></div>",
    "<td class=up>ячейка целиком</td>",
    "<span class=cap>a<b>b</b>c d<i>e</i></span>",
    "<span class=low>ΌΣΟΣ ΣΟΦΌΣ</span>",
])

# --- selectors: type, universal, class, id, attribute -----------------------------------
add("selectors-simple", """
b.k1 { text-transform: uppercase }
SPAN.k2 { text-transform: uppercase }
* .k3 { text-transform: uppercase }
#i1 { text-transform: uppercase }
.Foo { text-transform: uppercase }
#Bar { text-transform: uppercase }
.a.b { text-transform: uppercase }
[data-x] { text-transform: uppercase }
[data-e="v"] { text-transform: uppercase }
[data-w~="два"] { text-transform: uppercase }
[data-h|="en"] { text-transform: uppercase }
[data-p^="ab"] { text-transform: uppercase }
[data-s$="yz"] { text-transform: uppercase }
[data-m*="mid"] { text-transform: uppercase }
[data-ci="VALUE" i] { text-transform: uppercase }
[data-cs="value" s] { text-transform: uppercase }
[type="TEXT"] { text-transform: uppercase }
[align="CENTER" s] { text-transform: uppercase }
[data-empty^=""] { text-transform: uppercase }
[DATA-UP] { text-transform: uppercase }
[data-q='a b'] { text-transform: uppercase }
ns|span { display: none }
*|i.k4 { text-transform: uppercase }
[data-z=\\31 0] { text-transform: uppercase }
""", [
    "<b class=k1>жирный</b> <i class=k1>курсив</i>",
    "<span class=k2>прописные</span>",
    "<span class=k3>любой</span>",
    "<span id=i1>ид</span> <span id=i2>другой</span>",
    "<span class=foo>класс в другом регистре</span>",
    "<span id=bar>ид в другом регистре</span>",
    "<span class=\"a b\">оба</span> <span class=a>один</span>",
    "<span data-x>есть</span> <span data-y>нет</span>",
    "<span data-e=v>равно</span> <span data-e=vv>не равно</span>",
    "<span data-w=\"один два три\">слово</span> <span data-w=\"одиндва\">нет</span>",
    "<span data-h=en-US>en-US</span> <span data-h=en>en</span> <span data-h=eng>eng</span>",
    "<span data-p=abc>начало</span> <span data-p=xab>нет</span>",
    "<span data-s=xyz>конец</span> <span data-s=yzx>нет</span>",
    "<span data-m=amidb>середина</span> <span data-m=mi>нет</span>",
    "<span data-ci=value>флаг i</span> <span data-ci=valuex>нет</span>",
    "<span data-cs=VALUE>флаг s</span> <span data-cs=value>да</span>",
    "<span type=text>type без флага</span>",
    "<span align=center>align с флагом s</span>",
    "<span data-empty=x>пустая подстрока</span>",
    "<span data-up>имя атрибута</span>",
    "<span data-q=\"a b\">в кавычках</span>",
    "<span>пространство имён</span>",
    "<i class=k4>любое пространство</i>",
    "<span data-z=10>экранированное число</span>",
])
add("selectors-simple-standards", PAGES["selectors-simple"][0], [
    "<span class=foo>класс в другом регистре</span>",
    "<span id=bar>ид в другом регистре</span>",
    "<span class=Foo>класс в том же регистре</span>",
    "<span type=text>type без флага</span>",
    "<b class=k1>жирный</b> <i class=k1>курсив</i>",
    "<span data-ci=value>флаг i</span>",
], doctype="<!DOCTYPE html>\n")

# --- combinators ------------------------------------------------------------------------
add("selectors-combinators", """
.d1 b { text-transform: uppercase }
.c1 > b { text-transform: uppercase }
.n1 + b { text-transform: uppercase }
.s1 ~ b { text-transform: uppercase }
.d2 .d3 i { text-transform: uppercase }
.c2 > span > b { text-transform: uppercase }
.n2 + i + b { text-transform: uppercase }
.s2 ~ i ~ b { display: none }
td > .t1 { text-transform: uppercase }
table table td.t2 { text-transform: uppercase }
.c3>b{text-transform:uppercase}
.c4
  >
  b { text-transform: uppercase }
.m1 > b ~ i + u { text-transform: uppercase }
""", [
    "<span class=d1>x<span><b>глубоко</b></span></span>",
    "<span class=c1><b>ребёнок</b><span><b>внук</b></span></span>",
    "<i class=n1>a</i><b>сосед</b><b>второй</b>",
    "<i class=s1>a</i><u>u</u><b>один</b><b>два</b>",
    "<span class=d2><span class=d3><span><i>оба предка</i></span></span></span>"
    "<span class=d3><i>один предок</i></span>",
    "<span class=c2><span><b>цепь</b></span><i><b>обрыв</b></i></span>",
    "<u class=n2>a</u><i>b</i><b>c</b>",
    "<u class=s2>a</u><b>до</b><i>b</i><b>после</b>",
    "<span class=t1>внутри ячейки</span> <span><span class=t1>глубже</span></span>",
    "<td class=t2>ячейка вложенной таблицы</td>",
    "<span class=c3><b>без пробелов</b></span>",
    "<span class=c4><b>с переводами строк</b></span>",
    "<span class=m1><b>b</b><i>i</i><u>u</u><i>i</i><u>u2</u></span>",
    "<span class=n1>a</span> текст <b>сосед через текст</b>",
])

# --- structural pseudo-classes ----------------------------------------------------------
add("selectors-structural", """
.r1 :first-child { text-transform: uppercase }
.r2 :last-child { text-transform: uppercase }
.r3 :only-child { text-transform: uppercase }
.r4 :nth-child(2n+1) { text-transform: uppercase }
.r5 :nth-child(even) { text-transform: uppercase }
.r6 :nth-last-child(2) { text-transform: uppercase }
.r7 b:first-of-type { text-transform: uppercase }
.r8 i:last-of-type { text-transform: uppercase }
.r9 b:only-of-type { text-transform: uppercase }
.r10 b:nth-of-type(2) { text-transform: uppercase }
.r11 b:nth-last-of-type(1) { text-transform: uppercase }
.r12 :nth-child(2 of .x) { text-transform: uppercase }
.r13 :nth-child(-n+2) { text-transform: uppercase }
.r14 :nth-child( 3n - 1 ) { text-transform: uppercase }
.r15 :empty { display: none }
.r15 :empty + i { text-transform: uppercase }
:root .r16 { text-transform: uppercase }
html:root td .r17 { text-transform: uppercase }
.r18 :nth-last-child(odd of b) { text-transform: uppercase }
.r19 :nth-child(0n+0) { display: none }
.r20 :nth-child(n) { text-transform: uppercase }
""", [
    "<span class=r1><b>a</b><b>b</b><b>c</b></span>",
    "<span class=r2><b>a</b><b>b</b><b>c</b></span>",
    "<span class=r3><b>один</b></span><span class=r3><b>a</b><b>b</b></span>",
    "<span class=r4><b>a</b><b>b</b><b>c</b><b>d</b><b>e</b></span>",
    "<span class=r5><b>a</b><b>b</b><b>c</b><b>d</b></span>",
    "<span class=r6><b>a</b><b>b</b><b>c</b></span>",
    "<span class=r7><i>i</i><b>b1</b><b>b2</b></span>",
    "<span class=r8><i>i1</i><i>i2</i><b>b</b></span>",
    "<span class=r9><i>i</i><b>b</b><i>i</i></span><span class=r9><b>x</b><b>y</b></span>",
    "<span class=r10><b>a</b><i>i</i><b>b</b><b>c</b></span>",
    "<span class=r11><b>a</b><b>b</b><i>i</i></span>",
    "<span class=r12><b class=x>a</b><b>b</b><b class=x>c</b><b class=x>d</b></span>",
    "<span class=r13><b>a</b><b>b</b><b>c</b></span>",
    "<span class=r14><b>a</b><b>b</b><b>c</b><b>d</b><b>e</b></span>",
    "<span class=r15><b></b><i>после пустого</i><b><!-- c --></b><i>после комментария</i>"
    "<b> </b><i>после пробела</i></span>",
    "<span class=r16>корень</span>",
    "<span class=r17>корень html</span>",
    "<span class=r18><b>a</b><i>i</i><b>b</b><b>c</b></span>",
    "<span class=r19><b>a</b><b>b</b></span>",
    "<span class=r20>текст <b>a</b> и <b>b</b></span>",
])

# --- logical pseudo-classes: :not :is :where :has ----------------------------------------
add("selectors-logical", """
.l1 b:not(.x) { text-transform: uppercase }
.l2 :is(b, i) { text-transform: uppercase }
.l3 :where(b) { text-transform: uppercase }
.l3 b { text-transform: lowercase }
.l4 b:is(.x) { text-transform: uppercase }
.l4 b.x { text-transform: lowercase }
.l5:has(> b) { text-transform: uppercase }
.l6:has(i) b { text-transform: uppercase }
.l7 b:has(+ i) { text-transform: uppercase }
.l8 b:has(~ u) { text-transform: uppercase }
.l9 :not(b, i) { text-transform: uppercase }
.l10 :is(b, !!!) { text-transform: uppercase }
.l11 :not(:not(.x)) { text-transform: uppercase }
.l12 b:not(.x):not(.y) { text-transform: uppercase }
.l13:has(.deep) { text-transform: uppercase }
.l14 :is(.a .b) { text-transform: uppercase }
.l15 :where(.q, .x) { display: none }
.l16 b:not(:has(i)) { text-transform: uppercase }
.l17 :is() { display: none }
.l18 :not(!!!, .x) { display: none }
""", [
    "<span class=l1><b>a</b><b class=x>x</b><b>c</b></span>",
    "<span class=l2><b>b</b><i>i</i><u>u</u></span>",
    "<span class=l3><b>Где ниже</b></span>",
    "<span class=l4><b class=x>Есть Выше</b></span>",
    "<span class=l5>есть <b>b</b></span> <span class=l5>нет <i><b>b</b></i></span>",
    "<span class=l6><b>b</b><i>i</i></span> <span class=l6><b>без i</b></span>",
    "<span class=l7><b>перед i</b><i>i</i><b>не перед</b><u>u</u></span>",
    "<span class=l8><b>перед u</b><i>i</i><u>u</u><b>после</b></span>",
    "<span class=l9><b>b</b><i>i</i><u>u</u></span>",
    "<span class=l10><b>прощающий список</b></span>",
    "<span class=l11><b class=x>x</b><b>y</b></span>",
    "<span class=l12><b>a</b><b class=x>x</b><b class=y>y</b></span>",
    "<span class=l13>предок <span><span><i class=deep>глубоко</i></span></span></span>",
    "<span class=l14><span class=a><b class=b>a b</b></span><b class=b>только b</b></span>",
    "<span class=l15><b class=x>скрыт</b><b>виден</b></span>",
    "<span class=l16><b>без i</b> <b>с <i>i</i></b></span>",
    "<span class=l17>пустой is <b>b</b></span>",
    "<span class=l18><b class=x>not с ошибкой</b></span>",
])

# --- state and language pseudo-classes ---------------------------------------------------
add("selectors-state", """
.p1 :lang(en) { text-transform: uppercase }
.p2 :lang(de-DE) { text-transform: uppercase }
.p3 :lang("*-CH") { text-transform: uppercase }
.p4 :link { text-transform: uppercase }
.p5 :any-link { text-transform: uppercase }
.p6 :checked + span { text-transform: uppercase }
.p7 :disabled + span { text-transform: uppercase }
.p8 :enabled + span { text-transform: uppercase }
.p9 :hover { display: none }
.p9 :focus { display: none }
.p9 :active { display: none }
.p9 :visited { display: none }
.p9 :focus-within { display: none }
.p9 :focus-visible { display: none }
.p9 :target { display: none }
.p10 a:visited, .p10 b { text-transform: uppercase }
.p11 :lang(ru) { text-transform: uppercase }
.p12 :is(:hover, b) { text-transform: uppercase }
.p13 option:checked { text-transform: uppercase }
.p14 fieldset:disabled span { text-transform: uppercase }
.p15 :read-only { text-transform: uppercase }
.p16 :placeholder-shown + span { text-transform: uppercase }
.p17 ::before { content: "до" }
.p17 b::after { content: "после"; display: block }
""", [
    "<span class=p1><b lang=en>en</b> <b lang=en-GB>en-GB</b> <b lang=fr>fr</b></span>",
    "<span class=p2><b lang=de-DE>de-DE</b> <b lang=de-de-1996>de-de-1996</b> "
    "<b lang=de>de</b></span>",
    "<span class=p3><b lang=de-CH>de-CH</b> <b lang=fr-ch>fr-ch</b> <b lang=de>de</b></span>",
    "<span class=p4><a href=\"http://example.ru/\">ссылка</a> <a>без href</a></span>",
    "<span class=p5><a href=\"\">пустой href</a> <area href=x><b>b</b></span>",
    "<span class=p6><input type=checkbox checked><span>отмечен</span>"
    "<input type=checkbox><span>нет</span></span>",
    "<span class=p7><input disabled><span>выключен</span><input><span>включен</span></span>",
    "<span class=p8><button>к</button><span>включена кнопка</span></span>",
    "<span class=p9><a href=\"#x\" id=x>не наведено</a> <b tabindex=0 autofocus>не в фокусе</b>"
    "</span>",
    "<span class=p10><a href=\"http://example.ru/\">посещена?</a> <b>запятая</b></span>",
    "<div lang=ru><span class=p11><b>унаследован язык</b></span></div>",
    "<span class=p12><b>is с hover</b> <i>i</i></span>",
    "<select class=p13><option>один<option selected>два</select>",
    "<span class=p14><fieldset disabled><span>в выключенном</span></fieldset></span>",
    "<span class=p15><span>только чтение</span></span>",
    "<span class=p16><input placeholder=п><span>подсказка видна</span></span>",
    "<span class=p17><b>генерированное</b> не текст</span>",
])

# --- the cascade ------------------------------------------------------------------------
add("cascade", """
#c1 { text-transform: uppercase } .c1 { text-transform: lowercase }
span.c2 { text-transform: uppercase } .c2 { text-transform: lowercase }
.c3 { text-transform: lowercase } .c3 { text-transform: uppercase }
.c4 { text-transform: uppercase !important } #c4 { text-transform: lowercase }
.c5 { text-transform: lowercase }
.c6 { text-transform: lowercase !important }
.c7 { white-space: pre } .c7 b { white-space: inherit }
.c8 { white-space: pre } .c8 b { white-space: initial }
.c9 { white-space: pre } .c9 b { white-space: unset }
.c10 b { display: unset }
.c11 b { display: revert }
.c11p { display: block }
.c12 div { display: inline } .c12 div.r { display: revert }
.c13 { visibility: hidden } .c13 b { visibility: unset }
.c14 { text-transform: uppercase } .c14 b { text-transform: revert }
@layer base, top;
@layer top { .c15 { text-transform: uppercase } }
@layer base { .c15 { text-transform: lowercase } }
.c16 { text-transform: capitalize }
@layer base { .c16 { text-transform: uppercase } }
@layer top { .c17 { text-transform: uppercase !important } }
@layer base { .c17 { text-transform: lowercase !important } }
.c17 { text-transform: none !important }
@layer { .c18 { display: none } }
.c18 { display: inline }
@layer top { .c19 b { display: block } }
@layer top { .c19 b.x { display: revert-layer } }
.c20 { --tt: uppercase; --ws: pre } .c20 b { text-transform: var(--tt); white-space: var(--ws) }
.c21 b { display: var(--nothing, none) }
.c22 b { text-transform: var(--nothing) }
.c22 { text-transform: uppercase }
.c23 { --d: block } .c23 b { display: var(--d) }
.c24 b { text-transform: uppercase; text-transform: lowercase }
.c25 b { text-transform: lowercase !important; text-transform: uppercase }
.c26 { text-transform: uppercase } .c26 b { text-transform: inherit }
.c27 b { display: block } .c27 b { display: inherit }
@layer base.inner { .c28 { text-transform: uppercase } }
@layer base { .c28 { text-transform: lowercase } }
.c29 { text-transform: UPPERCASE } .c30 { DISPLAY: NONE }
""", [
    "<span id=c1 class=c1>Ид Сильнее Класса</span>",
    "<span class=c2>Тип И Класс</span>",
    "<span class=c3>Позже Побеждает</span>",
    "<span id=c4 class=c4>Важное Побеждает Ид</span>",
    "<span class=c5 style=\"text-transform: uppercase\">Атрибут Style</span>",
    "<span class=c6 style=\"text-transform: uppercase\">Важное Против Style</span>",
    "<span class=c6 style=\"text-transform: uppercase !important\">Важное В Style</span>",
    "<span class=c7>a  <b>  inherit  </b></span>",
    "<span class=c8>a  <b>  initial  </b></span>",
    "<span class=c9>a  <b>  unset  </b></span>",
    "<span class=c10>x<b>unset блок?</b>y</span>",
    "<span class=c11>x<b>revert</b>y</span>",
    "<span class=c12><div>a</div><div class=r>revert к блоку</div><div>c</div></span>",
    "<span class=c13>x<b>unset видимость</b>y</span>",
    "<span class=c14>a<b>revert регистра</b></span>",
    "<span class=c15>Слой Позже</span>",
    "<span class=c16>вне слоя сильнее</span>",
    "<span class=c17>Важное В Раннем Слое</span>",
    "<span class=c18>безымянный слой</span>",
    "<span class=c19>x<b>блок</b><b class=x>revert-layer</b>y</span>",
    "<span class=c20>a<b>  переменные  </b></span>",
    "<span class=c21>x<b>запасное значение</b>y</span>",
    "<span class=c22>x<b>неверная переменная</b></span>",
    "<span class=c23>x<b>display из var</b>y</span>",
    "<span class=c24><b>Последнее Объявление</b></span>",
    "<span class=c25><b>Важное Раньше</b></span>",
    "<span class=c26>a<b>inherit регистра</b></span>",
    "<span class=c27>x<b>inherit display</b>y</span>",
    "<span class=c28>Вложенный Слой</span>",
    "<span class=c29>ключевое слово</span> <span class=c30>скрыто</span>видно",
    "<span style=\"text-transform: uppercase; display: block\">style</span><span "
    "style=\"display:none\">скрыто</span>",
    "<span style=\"text-transform: uppercase; text-transform: garbage\">плохое второе</span>",
])

# --- at-rules: @media at the headless window, the media attribute, @supports -----------
add("at-rules", """
@media screen { .m1 { text-transform: uppercase } }
@media print { .m2 { display: none } }
@media (min-width: 700px) { .m3 { text-transform: uppercase } }
@media (min-width: 900px) { .m4 { display: none } }
@media (max-width: 500px) { .m5 { display: none } }
@media (orientation: landscape) { .m6 { text-transform: uppercase } }
@media not print { .m7 { text-transform: uppercase } }
@media screen and (min-height: 300px) { .m8 { text-transform: uppercase } }
@media (min-height: 2000px) { .m9 { display: none } }
@media all and (color) { .m10 { text-transform: uppercase } }
@media (prefers-color-scheme: dark) { .m11 { display: none } }
@media (hover: hover) { .m12 { display: none } }
@media (min-width: 400px) and (max-width: 1200px) { .m13 { text-transform: uppercase } }
@media (width >= 600px) { .m14 { text-transform: uppercase } }
@media (400px <= width <= 1000px) { .m15 { text-transform: uppercase } }
@media screen, print { .m16 { text-transform: uppercase } }
@media garbage { .m17 { display: none } }
@media (unknown-feature: 1) { .m18 { display: none } }
@media only screen { .m19 { text-transform: uppercase } }
@media (min-width: 790px) { .m20 { display: none } }
@media (min-device-width: 790px) { .m21 { text-transform: uppercase } }
@media screen { @media (min-width: 10px) { .m22 { text-transform: uppercase } } }
@media (min-resolution: 2dppx) { .m23 { display: none } }
@media (prefers-reduced-motion: reduce) { .m24 { display: none } }
@media (scripting: enabled) { .m25 { text-transform: uppercase } }
@supports (display: flex) { .s1 { text-transform: uppercase } }
@supports (display: blah) { .s2 { display: none } }
@supports not (display: blah) { .s3 { text-transform: uppercase } }
@supports (display: grid) and (white-space: pre) { .s4 { text-transform: uppercase } }
@supports (foo: bar) or (text-transform: uppercase) { .s5 { text-transform: uppercase } }
@supports selector(:has(a)) { .s6 { text-transform: uppercase } }
@supports selector(:unknown-thing) { .s7 { display: none } }
@supports (color: red) { .s8 { text-transform: uppercase } }
@supports garbage { .s9 { display: none } }
@supports (text-transform: full-width) { .s10 { text-transform: uppercase } }
""", [
    "<span class=m1>screen</span>", "<span class=m2>print</span>",
    "<span class=m3>min-width 700</span>", "<span class=m4>min-width 900</span>",
    "<span class=m5>max-width 500</span>", "<span class=m6>landscape</span>",
    "<span class=m7>not print</span>", "<span class=m8>min-height 300</span>",
    "<span class=m9>min-height 2000</span>", "<span class=m10>color</span>",
    "<span class=m11>dark</span>", "<span class=m12>hover</span>",
    "<span class=m13>range and</span>", "<span class=m14>range syntax</span>",
    "<span class=m15>double range</span>", "<span class=m16>list</span>",
    "<span class=m17>garbage media</span>", "<span class=m18>unknown feature</span>",
    "<span class=m19>only screen</span>", "<span class=m20>min-width 790</span>",
    "<span class=m21>min-device-width 790</span>", "<span class=m22>nested media</span>",
    "<span class=m23>resolution 2</span>", "<span class=m24>reduced motion</span>",
    "<span class=m25>scripting</span>",
    "<span class=s1>supports flex</span>", "<span class=s2>supports blah</span>",
    "<span class=s3>supports not</span>", "<span class=s4>supports and</span>",
    "<span class=s5>supports or</span>", "<span class=s6>supports selector</span>",
    "<span class=s7>supports bad selector</span>", "<span class=s8>supports color</span>",
    "<span class=s9>supports garbage</span>", "<span class=s10>supports full-width</span>",
    "<span class=a1>style media print</span>", "<span class=a2>style media screen</span>",
    "<span class=a3>style media max-width</span>", "<span class=a4>style media garbage</span>",
    "<span class=a5>style media empty</span>", "<span class=a6>style type</span>",
], extra_head="""<style media="print">.a1 { display: none }</style>
<style media="screen and (min-width: 600px)">.a2 { text-transform: uppercase }</style>
<style media="(max-width: 300px)">.a3 { display: none }</style>
<style media="garbage,">.a4 { display: none }</style>
<style media="">.a5 { text-transform: uppercase }</style>
<style type="text/plain">.a6 { display: none }</style>
<style type="text/css">.a6 { text-transform: uppercase }</style>
""")

# --- CSS nesting ------------------------------------------------------------------------
add("nesting", """
.n1 { b { text-transform: uppercase } }
.n2 { & > b { text-transform: uppercase } }
.n3 { &.x { text-transform: uppercase } }
.n4 { .y & { text-transform: uppercase } }
.n5 { + b { text-transform: uppercase } }
.n6 { text-transform: uppercase; b { text-transform: none } i { display: none } }
.n7 { b { i { text-transform: uppercase } } }
.n8 { @media screen { text-transform: uppercase } }
.n9 { @media print { display: none } }
.n10, .n11 { & b { text-transform: uppercase } }
.n12 { &:is(span) { text-transform: uppercase } }
.n13 { b & { text-transform: uppercase } }
.n14 { :is(b) { text-transform: uppercase } }
.n15 { & & { text-transform: uppercase } }
.n16 { b { text-transform: uppercase } text-transform: lowercase }
.n17 { @supports (display: grid) { b { display: none } } }
#n18 { .x { text-transform: uppercase } }
.n19 { & b, & i { text-transform: uppercase } }
.n20 { garbage!; b { text-transform: uppercase } }
""", [
    "<span class=n1>a<b>вложенный</b></span>",
    "<span class=n2><b>ребёнок</b><u><b>внук</b></u></span>",
    "<span class=\"n3 x\">составной</span> <span class=n3>без x</span>",
    "<span class=y><span class=n4>& после</span></span> <span class=n4>без y</span>",
    "<span class=n5>a</span><b>сосед</b>",
    "<span class=n6>вверх <b>не b</b><i>скрыт</i></span>",
    "<span class=n7><b><i>дважды</i></b><i>нет</i></span>",
    "<span class=n8>media внутри</span>", "<span class=n9>print внутри</span>",
    "<span class=n10><b>список 1</b></span> <span class=n11><b>список 2</b></span>",
    "<span class=n12>is с &</span>",
    "<b><span class=n13>b перед &</span></b> <span class=n13>без b</span>",
    "<span class=n14><b>is без &</b></span>",
    "<span class=n15><span class=n15>дважды &</span> один</span>",
    "<span class=n16>после правила <b>b</b></span>",
    "<span class=n17>x<b>supports внутри</b>y</span>",
    "<span id=n18><span class=x>ид</span></span>",
    "<span class=n19><b>b</b> <i>i</i></span>",
    "<span class=n20><b>после мусора</b></span>",
])

# --- error recovery: bad declarations and rules never drop the whole sheet --------------
add("error-recovery", r"""
.e1 { text-transform: ; text-transform: uppercase }
.e2 { color: red; text-transform uppercase; display: none; }
.e3 { display: none; ; ; }
.e4 { text-transform: uppercase !imp; }
.e5 { text-transform: uppercase ! important }
.e6 { text-transform: uppercase !IMPORTANT } .e6 { text-transform: lowercase }
.e7 { display: "none" }
.e8 { display: none !important !important }
.e9 ! { display: none }
.e10, ..bad { display: none }
.e11 { text-transform: uppercase }
@garbage foo { .e12 { display: none } }
@garbage-semicolon ;
.e13 { text-transform: uppercase }
.e14 { display: {none} }
.e15 { display: none
.e16 { text-transform: uppercase } }
.e17 { text-transform: upper/**/case }
.e18 { text-/**/transform: uppercase }
/* .e19 { display: none } */
.e20 { text-transform: upp\65 rcase }
.\65 21 { text-transform: uppercase }
.e\32 2 { text-transform: uppercase }
.e23 { display: n\one }
.e24 { text-transform: "uppercase" }
.e25 { text-transform: uppercase; } } .e26 { text-transform: uppercase }
<!-- .e27 { text-transform: uppercase } -->
.e28 { text-transform: uppercase; background: url(a;b) }
.e29 { background: url(x); text-transform: uppercase }
.e30 { content: "a;}b"; text-transform: uppercase }
.e31 { content: "unclosed
; text-transform: uppercase }
.e32 { text-transform: uppercase }
.e33 { text-transform: [ ; ] ; display: none }
.e34 { display: none } .e34:unknown-pseudo { display: inline }
.e35 { text-transform: uppercase } .e35, :unknown-pseudo { text-transform: none }
.\43a\43b\430\441\441 { text-transform: uppercase }
.кирилл { text-transform: uppercase }
.\43a\43b\430\441 с { text-transform: uppercase }
.e37 { display: block !important; display: inline }
.e38 { display:none!important }
.e39{text-transform:uppercase}.e40{display:none}
@media screen { .e41 { text-transform: uppercase }
.e42 { text-transform: uppercase }
""", [
    "<span class=e1>пустое значение</span>", "<span class=e2>без двоеточия</span>",
    "<span class=e3>лишние точки с запятой</span>", "<span class=e4>неверное important</span>",
    "<span class=e5>important через пробел</span>", "<span class=e6>IMPORTANT прописными</span>",
    "<span class=e7>строка вместо ключевого</span>", "<span class=e8>двойное important</span>",
    "<span class=e9>плохой селектор</span>",
    "<span class=e10>плохой в списке</span>", "<span class=e11>после плохих</span>",
    "<span class=e12>мусорное at-правило</span>", "<span class=e13>после at-мусора</span>",
    "<span class=e14>блок в значении</span>", "<span class=e15>незакрытое</span>",
    "<span class=e16>внутри незакрытого</span>", "<span class=e17>комментарий в значении</span>",
    "<span class=e18>комментарий в имени</span>", "<span class=e19>закомментировано</span>",
    "<span class=e20>экранирование в значении</span>", "<span class=e21>экранирование в классе</span>",
    "<span class=e22>экранированная цифра</span>", "<span class=e23>экранирование n\\one</span>",
    "<span class=e24>значение в кавычках</span>", "<span class=e25>лишняя скобка</span>",
    "<span class=e26>после лишней скобки</span>", "<span class=e27>CDO CDC</span>",
    "<span class=e28>url с точкой с запятой</span>", "<span class=e29>после url</span>",
    "<span class=e30>строка со скобкой</span>", "<span class=e31>незакрытая строка</span>",
    "<span class=e32>после незакрытой строки</span>", "<span class=e33>скобки в значении</span>",
    "<span class=e34>неизвестный псевдокласс</span>", "<span class=e35>неизвестный в списке</span>",
    "<span class=класс>экранированный кириллический класс</span>",
    "<span class=кирилл>кириллический класс</span>",
    "<span class=клас><span class=с>экранирование и пробел</span></span>",
    "<span class=e37>important раньше</span>", "<span class=e38>без пробелов</span>",
    "<span class=e39>слитно</span> <span class=e40>скрыто</span>",
    "<span class=e41>незакрытый media</span>", "<span class=e42>после незакрытого media</span>",
    "<span class=e50 style=\"display: none; text-transform\">style без значения</span>",
    "<span class=e51 style=\"text-transform: uppercase; }\">style со скобкой</span>",
    "<span class=e52 style=\"{text-transform: uppercase}\">style в фигурных</span>",
    "<span class=e53 style=\"text-transform:uppercase/*\">style с комментарием</span>",
    "<span class=e54 style=\"color: red; ; text-transform: uppercase\">style пустое</span>",
    "<span class=e55 style=\"TEXT-TRANSFORM: UPPERCASE\">style прописными</span>",
    "<span class=e56 style=\"text-transform: uppercase\" style=\"display:none\">два style</span>",
], extra_head="""<style>.e60 { text-transform: uppercase }</style>
<style>.e61 { display: none </style>
<style>.e62 { text-transform: uppercase }</style>
""")
PAGES["error-recovery"][1].extend([
    "<span class=e60>второй лист</span>", "<span class=e61>незакрытый лист</span>",
    "<span class=e62>лист после незакрытого</span>",
])

# --- where sheets stand and which of them count -----------------------------------------
add("sheets", """
@charset "utf-8";
.h1 { text-transform: uppercase }
.h2 { text-transform: uppercase }
""", [
    "<span class=h1>первый лист</span>",
    "<span class=h2>второй лист отменяет</span>",
    "<span class=h3>лист в теле</span>",
    "<span class=h4>лист в ячейке</span><style>.h4 { text-transform: uppercase }</style>",
    "x<style>.h5 { color: red }</style>y",
    "<span class=h6>type прописными</span>", "<span class=h7>type пустой</span>",
    "<span class=h8>type с параметром</span>", "<span class=h9>заголовок первый</span>",
    "<span class=h10>заголовок второй</span>", "<span class=h11>без заголовка</span>",
    "<span class=ns1>префикс HTML</span>", "<span class=ns2>пространство по умолчанию SVG</span>",
    "<span class=ns3>после namespace</span>", "<span class=h12>после @charset</span>",
], extra_head="""<style>.h2 { text-transform: none }</style>
<style type="TEXT/CSS">.h6 { text-transform: uppercase }</style>
<style type="">.h7 { text-transform: uppercase }</style>
<style type="text/css; charset=utf-8">.h8 { text-transform: uppercase }</style>
<style title="первый">.h9 { text-transform: uppercase }</style>
<style title="второй">.h10 { text-transform: uppercase }</style>
<style>.h11 { text-transform: uppercase }</style>
<style>@namespace h url(http://www.w3.org/1999/xhtml); h|span.ns1 { text-transform: uppercase }
</style>
<style>@namespace url(http://www.w3.org/2000/svg); span.ns2 { text-transform: uppercase }
.ns3 { text-transform: uppercase }</style>
<style>@charset "utf-8"; .h12 { text-transform: uppercase }</style>
""", body_start="<style>.h3 { text-transform: uppercase }</style>\n")

# --- combinations that interact -----------------------------------------------------------
add("interactions", """
.i1 { white-space: pre; text-transform: uppercase }
.i2 { display: none } .i2 .v { visibility: visible }
.i3 { visibility: hidden } .i3 .b { display: block; visibility: visible }
.i4 { display: flex; white-space: pre }
.i5 { float: left; white-space: pre-line; text-transform: capitalize }
.i6 b { display: table-cell } .i6 i { display: table-row }
.i7 { display: contents; text-transform: uppercase; white-space: pre }
.i8 { display: inline-block; visibility: hidden } .i8 b { visibility: visible }
.i9 { position: absolute; display: inline } .i9 + b { display: none }
.i10 { display: list-item; visibility: collapse }
.i11 :nth-child(odd) { display: block } .i11 :nth-child(even) { visibility: hidden }
.i12 { display: grid; text-transform: full-width }
.i13 { display: none }
.i14 { display: table-row; white-space: pre } .i14 b { display: table-cell; text-transform: uppercase }
.i15 { display: flex } .i15 > span { display: contents } .i15 b { float: left }
""", [
    "<span class=i1>  пре   и  регистр  </span>",
    "<span class=i2>a<span class=v>видим в скрытом</span>b</span>видно",
    "<span class=i3>x<span class=b>блок</span>y</span>",
    "<div class=i4>  a  <b>  b  </b>  c  </div>",
    "a<span class=i5>  плав  ающий\n  текст</span>b",
    "<span class=i6><b>a</b><b>b</b><i>r</i><b>c</b></span>",
    "x<span class=i7>  сод  ержимое  </span>y",
    "a<span class=i8>x<b>видно</b>y</span>b",
    "a<span class=i9>абс</span><b>скрыт</b>c",
    "x<span class=i10>пункт</span>y",
    "<span class=i11><b>1</b><b>2</b><b>3</b><b>4</b></span>",
    "<span class=i13 style=\"display: inline\">style открывает скрытое</span>",
    "<span class=i14>a<b>  b  </b><i>c</i></span>",
    "<span class=i15>x<span>вложенный <b>флекс</b></span>y</span>",
    "<div class=i12><b>ab</b><i>12</i></div>",
])

# --- @scope, and values only Chromium's own grammars know -------------------------------
add("scope", """
@scope (.s1) { b { text-transform: uppercase } }
@scope (.s2) to (.lim) { b { text-transform: uppercase } }
@scope (.s3) { :scope { text-transform: uppercase } }
@scope (.s4o) { b { text-transform: uppercase } }
@scope (.s4i) { b { text-transform: lowercase } }
.s5 b { text-transform: uppercase }
@scope (.s5) { b { text-transform: none } }
@scope (.s6) { b { display: none } }
.s7 b { text-transform: lowercase }
@scope (.s7) { b { text-transform: uppercase } }
@scope (.s8) { & b { text-transform: uppercase } }
.s8 b { text-transform: lowercase }
.s9 { --t: uppercase } .s9 b { all: var(--t) }
@supports (color: red) and (gap: 1rem) { .s10 { text-transform: uppercase } }
@supports (color: blah) { .s11 { display: none } }
@scope (.s12) { @media screen { i { text-transform: uppercase } } }
@scope (.nothing) { b { display: none } }
""", [
    "<span class=s1><b>в области</b></span> <b>вне</b>",
    "<span class=s2><b>до</b> <i class=lim><b>за пределом</b></i></span>",
    "<span class=s3>корень <b>и ниже</b></span>",
    "<span class=s4o><b>внешний</b> <span class=s4i><b>ВНУТРЕННИЙ</b></span></span>",
    "<span class=s5><b>специфичность первее</b></span>",
    "a<span class=s6><b>скрыто</b></span>b",
    "<span class=s7><b>область над порядком</b></span>",
    "<span class=s8><b>Амперсанд Без Веса</b></span>",
    "<span class=s9><b>all через var</b></span>",
    "<span class=s10>supports color</span>",
    "<span class=s11>supports blah</span>",
    "<span class=s12><i>media в области</i></span>",
    "<td><style>@scope { b { text-transform: uppercase } }</style><b>неявный</b> корень</td>",
    "<b>вне неявного</b>",
])

# --- cases the differential check found, each reduced to what shows it -------------------
add("differential", """
.pw { white-space: pre-wrap } .c { display: contents } .up { text-transform: uppercase }
.tc { display: table-cell } .cap { text-transform: capitalize } .abs { position: absolute }
.fix { position: fixed } .tr { display: table-row } .tb { display: table }
.fl { float: right } .bs { white-space: break-spaces } .pl { white-space: pre-line }
""", [
    # A whole row (the first three cases fill the first row of TL77): a cell without a box
    # shares its line with what follows it in the row's anonymous cell, past a float.
    "<td class=c>Cd </td>", "<td class=fl>привет</td>", "<td class=c>x</td>",
    # Whole rows of TLReglament and TL81: a positioned cell's capitalize reads on from the
    # cell before it when both are in the anonymous cell that holds what is no cell in the
    # row, and not from the row's own cell before it.
    "<td class=\"c cap\">ab</td>", "<td class=\"fix cap\">cd</td>", "x", "y",
    "<td class=cap>ab</td>", "<td class=\"fix cap\">cd</td>", "x",
    # An element without a box has its text in an anonymous inline box with its style when
    # that style differs from the box around it; the box isolates as the element would.
    "<span class=pw><li class=c> x \n </li></span> \n li",
    "<span class=pw><div class=c> x \n </div></span> \n div",
    "<span class=pw><div class=\"c up\"> x \n </div></span> \n div прописными",
    "<span class=pw><span class=\"c up\"> x \n </span></span> \n span прописными",
    "<span class=pw><div class=c lang=tr> x \n </div></span> \n div lang",
    "<span class=pw><i class=c><div class=c> x \n </div></i></span> \n div в i",
    "<ol><span class=pw><ul class=c> x \n </ul></span> \n ul в ol</ol>",
    # Consecutive cells share an anonymous row (a tab between them) across the ends and
    # starts of elements without a box.
    "<span class=c>x<b class=tc>a</b></span><b class=tc>b</b>",
    "<b class=tc>a</b><span class=c><i class=c><b class=tc>b</b></i></span>",
    "<span class=c><b class=tc>a</b> </span> <span class=c></span><b class=tc>b</b>",
    # In a row, or in a table's anonymous row, text after a cell is in a cell of its own.
    "<span class=tb><span class=c><b class=tc>a</b></span>b</span>",
    "<span class=tb><span class=tr><span class=c><b class=tc>a</b></span>b</span></span>",
    # A row inside a row stands in an anonymous cell, whose table the row's own next cell
    # ends: the inner row is that table's last. Inside a cell, the next cell joins the table.
    "<span class=tr><i class=tr>a</i><b class=tc>b</b></span>",
    "<span class=tr><i class=tr>a</i><u class=c><b class=tc>b</b></u></span>",
    "<span class=tc><i class=tr>a</i><b class=tc>b</b></span>",
    # Capitalize reads on from the last text before, in the order of the boxes: past the end
    # of a block or a cell into an absolutely positioned box, over such a box with nothing
    # in it, and after the anonymous inline table that cells in an inline box make; not into
    # the text straight in a positioned box with blocks inside, which an anonymous block
    # holds...
    "<span class=cap><b class=tc>ab</b><b class=\"tc fix\">cd</b></span>",
    "<div class=cap><div>ab</div><div class=abs>cd</div></div>",
    "<div class=cap>ab<div class=abs></div>cd</div>",
    "<div class=cap><div>ab</div><div class=abs>cd<div>ef</div></div></div>",
    # ... but the text in its first element does read on, and so does the text after that.
    "<div class=cap><div>ab</div><div class=abs><b>cd</b><div>ef</div></div></div>",
    "<div class=cap><div>ab</div><div class=abs><span class=abs>cd</span>x<div>ef</div></div></div>",
    # After a block, inline content is in an anonymous block, where words start anew; a
    # positioned box alone there reads on, and the text after it reads on from it.
    "<div class=cap><div>ab</div><span><span class=abs>cd</span></span></div>",
    "<div class=cap><div>ab</div><span class=abs>cd</span>ef</div>",
    # The text after a float or a positioned box reads on from the box's last text, though a
    # space stood before the box.
    "<b class=cap>xy <span class=fl>ab</span>cd</b>",
    "<b class=cap>xy <span class=abs>ab</span>cd</b>",
    # A line break that pre-line keeps ends the word that the text after it would read on.
    "<span class=\"cap pl\"><div>ab\n</div>cd</span>",
    "<span class=\"cap pl\">ab\n<span class=abs>cd</span></span>",
    # A float or a positioned box leaves the line around it as it was: a segment break after
    # preserved spaces that alone follow a preserved line break is still dropped after it.
    "<b class=bs>ab\n </b><span class=fl>x</span>\ncd",
    "<b class=bs>ab\n </b><span class=abs>x</span>\ncd",
    "<span class=cap><b class=tc>ab</b>x</span>",
    "<div class=cap>ab<span> </span><span class=abs>cd</span></div>",
])


# A release table whose row group and odd rows and cells are inline (found by the differential
# check): white space between rows after an anonymous inline table has no box, so the space
# before a cell's own text is the cell's.
add("differential-inline-rows", """
table table tbody, table table tr:nth-child(2n+1), table table td:nth-child(2n+1),
table table th:nth-child(2n+1) { display: inline }
""", ["\nstraße\tCd\n", "b", "c"])


def main():
    for name, (css, cases, doctype, html_attrs, extra_head, body_start) in PAGES.items():
        head = "<style>" + css + "</style>\n" + extra_head
        text = css_pages.page(css_pages.pack(cases), head=head, doctype=doctype,
                              html_attrs=html_attrs, body_start=body_start)
        with open(os.path.join(HERE, name + ".html"), "wb") as f:
            f.write(css_pages.to_bytes(text))


if __name__ == "__main__":
    main()
