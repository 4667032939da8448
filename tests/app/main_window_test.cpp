// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>

#include "accessible_names.h"
#include "app/caption_bar.h"
#include "app/options_page.h"
#include "app/release_table_model.h"
#include "app/skin_manager.h"
#include "infra/varnel_error.h"
#include "main_window_fixture.h"
#include "support/release_page.h"
#include "support/table_cells.h"
#include "wait_until.h"
#include "widget_events.h"

namespace varnel {
namespace {

using test::MainWindowTest;

struct ExpectedItem {
  const char* name;
  const char* text;  // empty for a separator
};

// Compares a menu with the expected items by position, so order counts as well as names. The size
// is asserted first, because the loop indexes `items` by the expected count. A failed assertion
// leaves this helper but not the calling test.
void expectItems(const QMenu* menu, std::initializer_list<ExpectedItem> expected) {
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), static_cast<qsizetype>(expected.size()));
  int i = 0;
  for (const ExpectedItem& item : expected) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(items[i]->objectName(), item.name);
    // An empty expected text stands for a separator, so this catches both a separator that is
    // missing and one that stands where a command should be.
    EXPECT_EQ(items[i]->isSeparator(), QString(item.text).isEmpty());
    if (!items[i]->isSeparator()) {
      EXPECT_EQ(items[i]->text(), item.text);
    }
    ++i;
  }
}

TEST_F(MainWindowTest, FrameCaptionAndFixedClientArea) {
  TfmMain& w = makeWindow();
  EXPECT_EQ(w.objectName(), "fmMain");
  EXPECT_EQ(fmMain, &w);
  EXPECT_EQ(w.windowTitle(), "Варнел");
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w.captionBar->captionTitle->text(), "Варнел");
  EXPECT_NE(w.captionBar->tsMinimizeToTray, nullptr);
  EXPECT_NE(w.captionBar->captionMinimize, nullptr);
  EXPECT_NE(w.captionBar->captionClose, nullptr);
  // The client area starts right below the caption bar, whose height is asked for and not fixed
  // here. The window's height further down is 494 plus that same height.
  EXPECT_EQ(w.clientArea->geometry(), QRect(0, w.captionBar->height(), 663, 494));
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  EXPECT_EQ(w.size(), QSize(663, 494 + w.captionBar->height()));
  EXPECT_EQ(w.font().family(), "MS Sans Serif");
  EXPECT_EQ(w.font().pointSize(), 8);
  EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, HeaderPagesAndStatusBarStandWhereTheLayoutPutsThem) {
  TfmMain& w = makeWindow();
  w.show();
  EXPECT_EQ(w.Panel4->geometry(), QRect(0, 0, 663, 25));
  EXPECT_EQ(w.btnRefresh->geometry(), QRect(213, 0, 80, 25));
  EXPECT_EQ(w.btnHelp->geometry(), QRect(293, 0, 80, 25));
  EXPECT_EQ(w.btnAbout->geometry(), QRect(373, 0, 80, 25));
  EXPECT_EQ(w.btnRefresh->text(), "Обновить");
  EXPECT_EQ(w.btnHelp->text(), "Справка");
  EXPECT_EQ(w.btnAbout->text(), "О программе");
  EXPECT_EQ(w.Label2->pos(), QPoint(496, 6));
  EXPECT_EQ(w.Label3->pos(), QPoint(584, 6));
  EXPECT_EQ(w.Label2->text(), VARNEL_SITE_HOST);
  EXPECT_EQ(w.Label3->text(), VARNEL_PARTNER_HOST);
  for (QLabel* link : {w.Label2, w.Label3}) {
    EXPECT_TRUE(link->font().bold());
    EXPECT_EQ(link->font().pointSize(), 8);
    EXPECT_EQ(link->font().family(), "MS Sans Serif");
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  }

  // The vertical positions add up: a header of 25, pages of 450 from y = 25 to 475, then a status
  // bar of 19 that ends at 494, the height of the client area.
  EXPECT_EQ(w.sPageControl1->geometry(), QRect(0, 25, 663, 450));
  ASSERT_EQ(w.sPageControl1->count(), 2);
  EXPECT_EQ(w.sPageControl1->widget(0), w.sTabSheet1);
  EXPECT_EQ(w.sPageControl1->widget(1), w.tabOptions);
  EXPECT_EQ(w.sPageControl1->tabText(0), " Обновления ");
  EXPECT_EQ(w.sPageControl1->tabText(1), " Настройки ");
  EXPECT_EQ(w.sPageControl1->currentIndex(), 0);
  EXPECT_EQ(w.tabOptions->objectName(), "tabOptions");
  EXPECT_EQ(w.sStatusBar1->geometry(), QRect(0, 475, 663, 19));
  // Centred on the desktop at the first show.
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // Whole-pixel centres of rectangles with odd and even sizes can differ by one each way, so a
  // distance of 2 in all is accepted.
  EXPECT_LE((w.frameGeometry().center() - centre).manhattanLength(), 2);
  EXPECT_FALSE(w.sStatusBar1->isSizeGripEnabled());
}

TEST_F(MainWindowTest, ThreeTablesUnderTheirCaptionsWithTheirColumns) {
  TfmMain& w = makeWindow();
  w.show();
  struct Container {
    QWidget* panel;
    QLabel* caption;
    const char* text;
    QTreeView* view;
    // The widths of the visible columns in order. Their count is also the index of the hidden link
    // column: 4 for the 7.7 and 8.1 tables, 5 for the reporting table with its extra quarter
    // column.
    std::vector<int> widths;
  };
  const Container containers[] = {
      {w.Panel1,
       w.sPanel1,
       "Таблица обновлений для 1С:Предприятие 7.7",
       w.TL77,
       {335, 100, 100, 66}},
      {w.Panel2,
       w.pnReglamentCaption,
       "Таблица обновлений регламентированной отчетности",
       w.TLReglament,
       {272, 100, 100, 87, 66}},
      {w.Panel3,
       w.sPanel3,
       "Таблица обновлений для 1С:Предприятие 8.1",
       w.TL81,
       {335, 100, 100, 66}},
  };
  for (const Container& c : containers) {
    SCOPED_TRACE(c.view->objectName().toStdString());
    EXPECT_EQ(c.caption->parentWidget(), c.panel);
    EXPECT_EQ(c.view->parentWidget(), c.panel);
    EXPECT_EQ(c.caption->text(), c.text);
    EXPECT_EQ(c.caption->height(), 18);
    EXPECT_EQ(c.caption->width(), c.panel->width());
    EXPECT_TRUE(c.caption->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(c.caption->font().bold());
    EXPECT_EQ(c.view->geometry().top(), 18);
    // QRect::bottom() is the last row of pixels inside, top + height - 1, so a view that fills its
    // panel ends at the panel's height minus 1.
    EXPECT_EQ(c.view->geometry().bottom(), c.panel->height() - 1);
    EXPECT_FALSE(c.view->rootIsDecorated());
    EXPECT_FALSE(c.view->itemsExpandable());
    EXPECT_EQ(c.view->minimumSize(), QSize(100, 25));
    EXPECT_EQ(c.view->contextMenuPolicy(), Qt::CustomContextMenu);
    const int columns = static_cast<int>(c.widths.size());
    for (int col = 0; col < columns; ++col) {
      EXPECT_EQ(c.view->columnWidth(col), c.widths[static_cast<std::size_t>(col)]) << col;
      EXPECT_FALSE(c.view->isColumnHidden(col)) << col;
    }
    EXPECT_TRUE(c.view->isColumnHidden(columns));  // the link
  }
  EXPECT_EQ(w.TL77->model(), w.TL77Model);
  // Addresses are compared, not contents: the models must show the window's own tables. With a
  // copy, the rows that other tests put into tables() would not reach the views.
  EXPECT_EQ(&w.TL77Model->table(), &w.tables().TL77);
  EXPECT_EQ(&w.TLReglamentModel->table(), &w.tables().TLReglament);
  EXPECT_EQ(&w.TL81Model->table(), &w.tables().TL81);

  // 130, 6, 130, 6 and the rest of the page.
  EXPECT_EQ(w.Panel1->height(), 130);
  EXPECT_EQ(w.Panel2->height(), 130);
  EXPECT_EQ(w.sSplitter1->objectName(), "sSplitter1");
  EXPECT_EQ(w.sSplitter2->objectName(), "sSplitter2");
  EXPECT_EQ(w.sSplitter1->height(), 6);
  EXPECT_EQ(w.sSplitter1->cursor().shape(), Qt::SplitVCursor);
  // bottom() + 1 is the first pixel below Panel1, and the bar takes the next 6, so with Panel1 at
  // the top Panel2 starts at 130 + 6 = 136.
  EXPECT_EQ(w.Panel2->y(), w.Panel1->geometry().bottom() + 1 + 6);
  EXPECT_EQ(w.Panel3->geometry().bottom(), w.tablesSplitter->height() - 1);
  EXPECT_EQ(w.sTabSheet1->width(), w.Panel3->width());
}

// The mouse presses on a bar, moves by dy and lets go, as a user drags it.
void drag(QWidget* bar, int dy) {
  // The bar moves under the mouse: each point is counted from where the drag began.
  const QPoint start = bar->mapToGlobal(bar->rect().center());
  // Works out the local point anew at each call, because the bar has moved since the last one. The
  // global start stays fixed, so the offsets are distances from where the drag began and do not
  // add up.
  const auto at = [bar, start](int offset) {
    return bar->mapFromGlobal(start + QPoint(0, offset));
  };
  QTest::mousePress(bar, Qt::LeftButton, {}, at(0));
  // Stops halfway first, as a real drag passes through points in between: a dy of -60 goes to -30
  // and then -60, and 25 goes to 12 and then 25.
  QTest::mouseMove(bar, at(dy / 2));
  QTest::mouseMove(bar, at(dy));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, at(dy));
}

TEST_F(MainWindowTest, TheFirstBarSizesThe77TableAndTheSecondTheReportingTable) {
  TfmMain& w = makeWindow();
  w.show();
  const QSize windowSize = w.size();
  const int third = w.Panel3->height();
  int sSplitter1Moves = 0;
  // splitterMoved gives the index of the widget below the bar. Index 1 is Panel2, so this counts
  // moves of the first bar and leaves out those of the second.
  QObject::connect(w.tablesSplitter, &QSplitter::splitterMoved,
                   [&](int, int index) { sSplitter1Moves += index == 1 ? 1 : 0; });
  struct Step {
    QSplitterHandle* bar;
    int dy;
    int first, second, last;  // the three containers' heights afterwards
  };
  // The steps build on one another. The first bar takes Panel1 from 130 to 170, then to 110; the
  // second takes Panel2 from 130 to 155; the first then takes Panel1 to 140. In each step the
  // three heights add up to 260 + `third`, as before the first drag.
  const Step steps[] = {
      // The reporting table keeps its height: the 8.1 table takes what is left.
      {w.sSplitter1, 40, 170, 130, third - 40},
      {w.sSplitter1, -60, 110, 130, third + 20},
      {w.sSplitter2, 25, 110, 155, third - 5},
      {w.sSplitter1, 30, 140, 155, third - 35},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.dy);
    drag(step.bar, step.dy);
    EXPECT_EQ(w.Panel1->height(), step.first);
    EXPECT_EQ(w.Panel2->height(), step.second);
    EXPECT_EQ(w.Panel3->height(), step.last);
    // The room for one table must come from another, not from a window that grows.
    EXPECT_EQ(w.size(), windowSize);
  }
  EXPECT_GT(sSplitter1Moves, 0);

  // Down as far as it goes: the 8.1 table keeps its least height, the reporting table its own.
  drag(w.sSplitter1, 400);
  EXPECT_EQ(w.Panel2->height(), 155);
  EXPECT_EQ(w.Panel3->height(), w.Panel3->minimumSizeHint().height());
  // The 12 is the two bars of 6 pixels. With them the heights fill the splitter, so a drag past
  // the limit leaves neither a gap nor an overlap.
  EXPECT_EQ(w.Panel1->height() + w.Panel2->height() + w.Panel3->height() + 12,
            w.tablesSplitter->height());
}

TEST_F(MainWindowTest, ActionsInTheirOrderAndTheMenusThatShowThem) {
  TfmMain& w = makeWindow();
  const std::pair<const char*, const char*> expected[] = {
      {"acRefresh", "Обновить"}, {"acMinToTray", "Свернуть в трей"},
      {"acHelp", "Справка"},     {"acAbout", "О программе"},
      {"acShow", "Показать"},    {"acHide", "Скрыть"},
      {"acExit", "Выход"},
  };
  // Only direct children are taken, so actions nested deeper do not count. They come in the order
  // in which they were added to ActionManager1, which is the order checked below.
  const QList<QAction*> actions =
      w.ActionManager1->findChildren<QAction*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(actions.size(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(actions[i]->objectName(), expected[i].first);
    EXPECT_EQ(actions[i]->text(), expected[i].second);
    EXPECT_TRUE(actions[i]->shortcut().isEmpty());
    EXPECT_TRUE(actions[i]->icon().isNull());
    EXPECT_TRUE(actions[i]->isEnabled());
  }
  expectItems(w.pmContext, {{"ContextDoRefresh", "Обновить"},
                            {"N2", ""},
                            {"ContextToTray", "Свернуть в трей"},
                            {"del1", "del"}});
  expectItems(w.pmTray, {{"miShow", "Показать"},
                         {"miHide", "Скрыть"},
                         {"N5", ""},
                         {"miDoRefresh", "Обновить"},
                         {"N8", ""},
                         {"miClose", "Выход"}});
  // The default item is the one that Qt shows in bold, which the next check confirms by its font.
  EXPECT_EQ(w.pmTray->defaultAction(), w.miShow);
  EXPECT_TRUE(w.miShow->font().bold());

  // Items and buttons follow their action's caption and run it.
  w.acRefresh->setText("x");
  EXPECT_EQ(w.ContextDoRefresh->text(), "x");
  EXPECT_EQ(w.miDoRefresh->text(), "x");
  EXPECT_EQ(w.btnRefresh->text(), "x");
  int refreshes = 0;
  // Listens to the action itself, not to the items, so the count shows that both menu items and
  // the button end in the same acRefresh. The window's own refresh runs each time too, with
  // parsers that load nothing.
  QObject::connect(w.acRefresh, &QAction::triggered, [&] { ++refreshes; });
  w.ContextDoRefresh->trigger();
  w.miDoRefresh->trigger();
  w.btnRefresh->click();
  EXPECT_EQ(refreshes, 3);
}

TEST_F(MainWindowTest, TimersCountFromCreation) {
  // If the timers counted from the clock's zero instead of from the window's creation, the first
  // firing would come 5000 ms early and the check one millisecond before the interval would fail.
  clock.advance(5000);  // the clock ran before the window came
  TfmMain& w = makeWindow();
  EXPECT_TRUE(w.timHide->isActive());
  EXPECT_EQ(w.timHide->interval(), 1000);
  EXPECT_TRUE(w.tmAutoRefresh->isActive());
  // In milliseconds: 13,320 seconds, or 3 hours 42 minutes.
  EXPECT_EQ(w.tmAutoRefresh->interval(), 13'320'000);
  // The later checks count from here, so parsers made while the window was built would not disturb
  // them.
  const int before = parsersMade;
  // Its firing is a refresh (no state file: a first fill and a fresh read), also while the
  // window is hidden, and again each interval after.
  clock.advance(13'320'000 - 1);
  EXPECT_EQ(parsersMade, before);
  clock.advance(1);
  EXPECT_EQ(parsersMade, before + 2);
  clock.advance(13'320'000 - 1);
  EXPECT_EQ(parsersMade, before + 2);
  clock.advance(1);
  EXPECT_EQ(parsersMade, before + 4);
  EXPECT_TRUE(w.tmAutoRefresh->isActive());
}

TEST_F(MainWindowTest, TheRefreshTimerRunsOnTheSystemClock) {
  MainWindowServices s = services();
  // Without a timer maker the window has to make its timers itself. Moving the fixture's clock has
  // no effect on them, so this test waits in real time.
  s.makeTimer = {};
  TfmMain& w = makeWindow(std::move(s));
  w.tmAutoRefresh->setInterval(1);
  // A refresh runs whole within one firing, so the count is even between firings.
  EXPECT_TRUE(test::processEventsUntil([&] { return parsersMade >= 2; }));
  // Stopped before the count is read, between two firings, so that no further refresh can start.
  // An odd count would mean a refresh that broke off after its first read.
  w.tmAutoRefresh->stop();
  EXPECT_EQ(parsersMade % 2, 0);
}

TEST_F(MainWindowTest, ClickingTheCheckBoxStoresTrueOrFalseAndOtherCellsStayAsTheyAre) {
  TfmMain& w = makeWindow();
  test::addRow(w.tables().TL77, {"a", "7.70.1", "1"});
  w.show();
  // Column 3 holds the watch flag in the 7.7 table.
  const QModelIndex box = w.TL77Model->index(0, 3);
  QStyleOptionViewItem option;
  option.initFrom(w.TL77->viewport());
  option.rect = w.TL77->visualRect(box);
  // Tells the style that the cell has a check box. Without this flag the layout has no indicator
  // rectangle, and the clicks below would not land on the box.
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QPoint indicator =
      w.TL77->style()
          ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, w.TL77)
          .center();
  QTest::mouseClick(w.TL77->viewport(), Qt::LeftButton, {}, indicator);
  // The cell starts empty, which counts as unticked, so the first click stores "True". The second
  // stores the text "False" and does not empty the cell again.
  EXPECT_EQ(w.tables().TL77.getCell(0, 3), Cell("True"));
  QTest::mouseClick(w.TL77->viewport(), Qt::LeftButton, {}, indicator);
  EXPECT_EQ(w.tables().TL77.getCell(0, 3), Cell("False"));

  // A double-click on a text cell opens no editor.
  const QPoint name = w.TL77->visualRect(w.TL77Model->index(0, 0)).center();
  QTest::mouseDClick(w.TL77->viewport(), Qt::LeftButton, {}, name);
  // An item view makes its editors children of the viewport, so finding no line edit there means
  // that no editing began.
  EXPECT_TRUE(w.TL77->viewport()->findChildren<QLineEdit*>().isEmpty());
  EXPECT_EQ(w.tables().TL77.getCell(0, 0), Cell("a"));
}

TEST_F(MainWindowTest, SpaceTicksAndUnticksTheCurrentRowFromAnyColumn) {
  TfmMain& w = makeWindow();
  test::addRow(w.tables().TL77, {"a", "7.70.1", "1"});
  test::addRow(w.tables().TL77, {"b", "7.70.1", "2"});
  test::addRow(w.tables().TL81, {"x", "7.70.1", "1"});
  w.tables().TLReglament.appendRow();
  w.show();
  // The cases put the keyboard on a name, a date and a quarter. The last is the hard one: that
  // cell can be edited, so Space could open an editor or type into it instead of ticking the row.
  const struct {
    const char* table;
    QTreeView* view;
    ReleaseTableModel* model;
    int row;
    int column;  // where the keyboard is, never the watch column
  } cases[] = {
      {"7.7 from the name", w.TL77, w.TL77Model, 1, 0},
      {"8.1 from the date", w.TL81, w.TL81Model, 0, 2},
      {"reporting from the quarter, an editable cell", w.TLReglament, w.TLReglamentModel, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    c.view->setFocus();
    c.view->setCurrentIndex(c.model->index(c.row, c.column));
    const ReleaseTable& table = c.model->table();
    // Asked of the model, because the layouts differ: column 3 is the watch flag in the 7.7 table
    // but the quarter in the reporting table.
    const auto watch = static_cast<std::size_t>(c.model->checkColumn());
    QTest::keyClick(c.view, Qt::Key_Space);
    EXPECT_EQ(table.getCell(c.row, watch), Cell("True"));
    EXPECT_TRUE(c.view->viewport()->findChildren<QLineEdit*>().isEmpty()) << "an editor opened";
    QTest::keyClick(c.view, Qt::Key_Space);
    EXPECT_EQ(table.getCell(c.row, watch), Cell("False"));
    // Ticking must leave the keyboard where it was, so that the user can go on from the same cell.
    EXPECT_EQ(c.view->currentIndex(), c.model->index(c.row, c.column));
  }
  // The other row of the 7.7 table was never touched.
  EXPECT_EQ(w.tables().TL77.getCell(0, 3), Cell());
}

TEST_F(MainWindowTest, ControlsWithoutTextHaveAccessibleNames) {
  TfmMain& w = makeWindow();
  w.show();
  // What a screen reader is told.
  test::expectAccessibleNames({
      {w.captionBar->tsMinimizeToTray, "Свернуть в трей"},
      {w.captionBar->captionMinimize, "Свернуть"},
      {w.captionBar->captionClose, "Закрыть"},
      {w.TL77, "Таблица обновлений для 1С:Предприятие 7.7"},
      {w.TLReglament, "Таблица обновлений регламентированной отчетности"},
      {w.TL81, "Таблица обновлений для 1С:Предприятие 8.1"},
      {w.tabOptions->lbSkin, "Скин"},
      {w.Label2, "Открыть сайт " VARNEL_SITE_HOST},
      {w.Label3, "Открыть сайт " VARNEL_PARTNER_HOST},
      {w.captionBar, "Заголовок окна"},
      {w.Panel4, "Панель команд"},
      {w.sTabSheet1, "Обновления"},
      {w.tabOptions, "Настройки"},
      {w.tablesSplitter, "Таблицы обновлений"},
      {w.sSplitter1, "Разделитель таблиц 7.7 и отчетности"},
      {w.sSplitter2, "Разделитель таблиц отчетности и 8.1"},
      {w.sStatusBar1, "Строка состояния"},
  });
}

// What a screen reader meets walking the window: every part that the user acts on or reads
// has a name, the window is a window and the links are links.
TEST_F(MainWindowTest, ScreenReadersMeetNamedPartsOfTheRightKinds) {
  TfmMain& w = makeWindow();
  test::addRow(w.tables().TL77, {"a", "7.70.1", "1"});
  w.show();
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), "Варнел");
  for (QLabel* link : {static_cast<QLabel*>(w.Label2), static_cast<QLabel*>(w.Label3)}) {
    EXPECT_EQ(QAccessible::queryAccessibleInterface(link)->role(), QAccessible::Link);
  }
  for (QTreeView* view : {w.TL77, w.TLReglament, w.TL81}) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    EXPECT_EQ(table->role(), QAccessible::Table);
    // The tables must also offer a description, beyond the name that the walk below checks.
    EXPECT_FALSE(table->text(QAccessible::Description).isEmpty());
  }

  // Containers that only hold others may stay unnamed; the table cells of text are named
  // by their text, which may be empty.
  const QList<QAccessible::Role> containers = {QAccessible::Client, QAccessible::Pane,
                                               QAccessible::LayeredPane, QAccessible::Cell,
                                               QAccessible::ScrollBar};
  // The walk goes level by level: a node is taken from the front and its children are added at the
  // back. The list begins with the window, so its own name is checked too.
  QList<QAccessibleInterface*> pending = {window};
  int walked = 0;
  while (!pending.isEmpty()) {
    QAccessibleInterface* node = pending.takeFirst();
    ++walked;
    const bool linkColumnHeader =
        node->role() == QAccessible::ColumnHeader && node->state().invisible;
    // An invisible node is not asked for a name, but the walk still goes on into its children.
    if (!containers.contains(node->role()) && !linkColumnHeader && !node->state().invisible) {
      // Table parts such as cells and headers may have no QObject behind them, so the trace falls
      // back to a fixed text instead of using a null pointer.
      SCOPED_TRACE(QString("role %1 of %2")
                       .arg(node->role())
                       .arg(node->object() ? node->object()->objectName() : "a table part")
                       .toStdString());
      EXPECT_FALSE(node->text(QAccessible::Name).trimmed().isEmpty());
    }
    for (int i = 0; i < node->childCount(); ++i) {
      // child() may give null for an index below childCount(), and such a node must not enter the
      // list.
      if (QAccessibleInterface* child = node->child(i)) pending << child;
    }
  }
  // Guards the test itself: if the window reported few or no children, the loop would find nothing
  // to complain about and pass.
  EXPECT_GT(walked, 40);
}

TEST_F(MainWindowTest, EscapeOnTheOptionsGoesBackToTheTablesAndTabReachesEveryCommand) {
  TfmMain& w = makeWindow();
  w.show();
  // Focus is given to widgets of the active window, so without this focusWidget() could be null in
  // the checks and key presses below.
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(w.isActiveWindow());
  // The keyboard starts on the first command, not on the caption's buttons.
  EXPECT_EQ(QApplication::focusWidget(), w.btnRefresh);
  for (QWidget* from :
       std::initializer_list<QWidget*>{w.tabOptions->cbAutoRun, w.tabOptions->lbSkin}) {
    SCOPED_TRACE(from->objectName().toStdString());
    w.sPageControl1->setCurrentWidget(w.tabOptions);
    from->setFocus();
    QTest::keyClick(from, Qt::Key_Escape);
    // Escape has two effects here: the first page comes back, and the focus goes to the tab bar
    // and not to a control on the page just left.
    EXPECT_EQ(w.sPageControl1->currentWidget(), w.sTabSheet1);
    EXPECT_EQ(QApplication::focusWidget(), w.sPageControl1->tabBar());
  }
  // On the tables Escape changes nothing.
  w.TL77->setFocus();
  QTest::keyClick(w.TL77, Qt::Key_Escape);
  EXPECT_EQ(w.sPageControl1->currentWidget(), w.sTabSheet1);

  // Tab goes through the header's commands and links, and the caption's buttons come last.
  w.btnRefresh->setFocus();
  QList<QWidget*> round;
  // Ends when Tab comes back to a widget already visited. The limit of 12, the length of the
  // expected round, stops the loop if the focus never returns.
  for (int i = 0; i < 12 && !round.contains(QApplication::focusWidget()); ++i) {
    round << QApplication::focusWidget();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  const QList<QWidget*> expected = {w.btnRefresh,
                                    w.btnHelp,
                                    w.btnAbout,
                                    w.Label2,
                                    w.Label3,
                                    w.sPageControl1->tabBar(),
                                    w.TL77,
                                    w.TLReglament,
                                    w.TL81,
                                    w.captionBar->tsMinimizeToTray,
                                    w.captionBar->captionMinimize,
                                    w.captionBar->captionClose};
  EXPECT_EQ(round, expected);

  // The Menu key (the window system makes it a context menu event for the focused control,
  // at its current cell) opens the tables' menu, with the commands a mouse finds there, by
  // that cell.
  test::addRow(w.tables().TL77, {"a", "7.70.1", "1"});
  w.TL77->setFocus();
  w.TL77->setCurrentIndex(w.TL77Model->index(0, 0));
  const QPoint cell = w.TL77->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, cell, w.TL77->mapToGlobal(cell));
  QApplication::sendEvent(w.TL77, &menuKey);
  EXPECT_TRUE(w.pmContext->isVisible());
  const QRect row = w.TL77->visualRect(w.TL77Model->index(0, 0));
  // The menu's corner need not be exactly on the cell, so up to two row heights from the row's
  // centre is accepted. A menu opened at the window's corner or at the mouse would normally be
  // farther away.
  EXPECT_LT((w.pmContext->pos() - w.TL77->viewport()->mapToGlobal(row.center())).manhattanLength(),
            2 * row.height());
  // An open pop-up menu takes the keyboard, so it is closed before Enter is sent to the link.
  w.pmContext->close();

  // Enter on a header link opens it, as a click does.
  w.Label3->setFocus();
  QTest::keyClick(w.Label3, Qt::Key_Return);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl("http://" VARNEL_PARTNER_HOST));
}

TEST_F(MainWindowTest, DelRemovesTheCurrentRowOfThe77TableWhicheverTableItWasOpenedOn) {
  TfmMain& w = makeWindow();
  test::addRow(w.tables().TL77, {"a", "7.70.1", "1"});
  test::addRow(w.tables().TL77, {"b", "7.70.1", "2"});
  test::addRow(w.tables().TL77, {"c", "7.70.1", "3"});
  test::addRow(w.tables().TL81, {"x", "7.70.1", "1"});
  test::addRow(w.tables().TL81, {"y", "7.70.1", "2"});
  w.show();

  // No current row in the 7.7 table: nothing, even with one in the 8.1 table.
  w.TL81->setCurrentIndex(w.TL81Model->index(0, 0));
  w.TL81->setFocus();
  // The only current row is in the 8.1 table, which also has the focus. The command looks at
  // neither and finds no row of its own, so both tables keep their rows.
  w.del1->trigger();
  EXPECT_EQ(w.tables().TL77.rowCount(), 3u);
  EXPECT_EQ(w.tables().TL81.rowCount(), 2u);

  // The current cell is in column 2, to show that just its row matters: row 1, "b", goes and "c"
  // moves up from row 2. The focus is put on the 8.1 table again before the command runs.
  w.TL77->setCurrentIndex(w.TL77Model->index(1, 2));
  w.TL81->setFocus();
  w.del1->trigger();
  ASSERT_EQ(w.tables().TL77.rowCount(), 2u);
  EXPECT_EQ(w.tables().TL77.getCell(0, 0), Cell("a"));
  EXPECT_EQ(w.tables().TL77.getCell(1, 0), Cell("c"));
  EXPECT_EQ(w.tables().TL81.rowCount(), 2u);
  // The model must report the deletion as well. A view whose model still counted three rows would
  // ask for one that is gone.
  EXPECT_EQ(w.TL77Model->rowCount(), 2);
}

TEST_F(MainWindowTest, HeaderLinksOpenTheirCaptionAsAWebAddressAndAboutOpensTheHomePage) {
  TfmMain& w = makeWindow();
  w.show();
  // A mouse entering the link is simulated by sending the event directly. The link must look the
  // same under the mouse: still blue, and not underlined.
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), w.Label2->mapToGlobal(QPointF(1, 1)));
  QCoreApplication::sendEvent(w.Label2, &enter);
  EXPECT_EQ(w.Label2->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_FALSE(w.Label2->font().underline());

  test::click(w.Label2);
  test::click(w.Label3);
  w.btnAbout->click();
  // The fixture's URL opener records the addresses, so no browser starts, and they arrive in the
  // order of the clicks.
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], QUrl("http://" VARNEL_SITE_HOST));
  EXPECT_EQ(opened[1], QUrl("http://" VARNEL_PARTNER_HOST));
  EXPECT_EQ(opened[2], QUrl("http://" VARNEL_SITE_HOST "/varnel/index.php"));
  EXPECT_EQ(opened[2].scheme(), "http");
}

// The settings are changed before AfterConstruction() runs, since that call brings them to the
// check boxes and the skin. It also refreshes at once, and the window must stay hidden meanwhile.
TEST_F(MainWindowTest, AfterConstructionAppliesTheSettingsAndRefreshesUnseen) {
  settings.AutoRun = false;
  settings.StartMinimized = true;
  settings.AutoMode = false;
  settings.SkinName = "Golden (internal)";
  TfmMain& w = makeWindow();
  w.AfterConstruction();
  EXPECT_FALSE(w.tabOptions->cbAutoRun->isChecked());
  EXPECT_TRUE(w.tabOptions->cbStartMinimized->isChecked());
  EXPECT_FALSE(w.tabOptions->cbAutoMode->isChecked());
  EXPECT_EQ(w.sSkinManager1->activeSkinName(), "Golden (internal)");
  // No "TL77.tls": a first fill and a fresh read.
  EXPECT_EQ(parsersMade, 2);
  EXPECT_FALSE(w.isVisible());
  // The skin would carry over to later tests, which share one QApplication, so it is taken off
  // here.
  w.sSkinManager1->setActiveSkin(QString());
}

TEST_F(MainWindowTest, TheSkinChosenInTheListComesBackAtTheNextStartAndAnUnknownNameSurvives) {
  const std::string ini = dir.file("skins.ini");
  // One run of the program: the settings read, the window made, its options applied, then
  // the shutdown's options into the settings and the settings file written.
  const auto run = [&](const std::function<void(TfmMain&)>& whileRunning) {
    TSettings stored(ini);
    ProgramWindow program(stored, services());
    program.start();
    const QString applied = program.window().sSkinManager1->activeSkinName();
    whileRunning(program.window());
    program.shutDown();
    return applied;
  };

  test::writeFile(ini, "[SETTINGS]\r\nSkinName=Мой скин\r\n");
  // No skin has this name, yet it is reported as the active one. The shutdown stores what is
  // reported, so the user's entry is written back instead of being lost.
  EXPECT_EQ(run([](TfmMain&) {}), "Мой скин");
  EXPECT_NE(test::readFile(ini).find("SkinName=Мой скин\r\n"), std::string::npos);

  run([](TfmMain& w) {
    w.show();
    w.sPageControl1->setCurrentWidget(w.tabOptions);
    // Row 5 of the list is "Golden (internal)", as the file shows after the shutdown. Choosing the
    // row is enough: there is no button to press.
    w.tabOptions->lbSkin->setCurrentRow(5);
  });
  EXPECT_NE(test::readFile(ini).find("SkinName=Golden (internal)\r\n"), std::string::npos);
  // The plain look again for the tests that follow.
  EXPECT_EQ(run([](TfmMain& w) { w.sSkinManager1->setActiveSkin(QString()); }),
            "Golden (internal)");
}

TEST_F(MainWindowTest, ARefreshThatLoadsATableShowsItsRowsAtOnce) {
  ReleaseTable saved(TableLayout::Platform);
  test::addRow(saved, {"Бухгалтерия", "7.70.1", "01.01.2008"});
  test::addRow(saved, {"Торговля", "7.70.1", "02.01.2008"});
  // Written to the test's current directory, where the window looks for its state files.
  saved.SaveState(dir.file("TL77.tls"));
  TfmMain& w = makeWindow();
  w.show();
  EXPECT_EQ(w.TL77Model->rowCount(), 0);
  w.acRefresh->trigger();
  EXPECT_EQ(parsersMade, 1);  // the state file exists: no first fill
  ASSERT_EQ(w.TL77Model->rowCount(), 2);
  EXPECT_EQ(w.TL77Model->data(w.TL77Model->index(1, 0)).toString(), "Торговля");
  // A valid rectangle means that the view has laid the row out already. No events are processed
  // between the refresh and this check.
  EXPECT_TRUE(w.TL77->visualRect(w.TL77Model->index(1, 0)).isValid());
}

TEST_F(MainWindowTest, BeforeDestructionStoresTheOptionsWritesAutostartAndSavesTables) {
  settings.SkinName = "old";
  TfmMain& w = makeWindow();
  w.tabOptions->cbAutoRun->setChecked(false);
  w.tabOptions->cbStartMinimized->setChecked(false);
  w.tabOptions->cbAutoMode->setChecked(true);
  w.sSkinManager1->setActiveSkin("WLM (internal)");
  test::addRow(w.tables().TL77, {"a", "7.70.1", "1"});
  test::addRow(w.tables().TL77, {"b", "7.70.1", "2"});
  test::addRow(w.tables().TLReglament, {"r", "7.70.1", "1"});  // one row: not saved
  test::addRow(w.tables().TL81, {"x", "7.70.1", "1"});
  test::addRow(w.tables().TL81, {"y", "7.70.1", "2"});
  // The file holds text that is no table. If the shutdown saved the reporting table with its
  // single row, this text would be replaced, so finding it afterwards shows that the save was
  // skipped.
  test::writeFile(dir.file("TLReglament.tls"), "kept");
  w.BeforeDestruction();
  // Comes after BeforeDestruction(), which stores the active skin's name. In the other order an
  // empty name would end up in the settings.
  w.sSkinManager1->setActiveSkin(QString());

  EXPECT_FALSE(settings.AutoRun);
  EXPECT_FALSE(settings.StartMinimized);
  EXPECT_TRUE(settings.AutoMode);
  EXPECT_EQ(settings.SkinName, "WLM (internal)");
  // The whole vector is compared, so the autostart entry must have been written exactly once, with
  // the check box's value.
  EXPECT_EQ(autostartWrites, std::vector<bool>{false});
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(test::readFile(dir.file("TLReglament.tls")), "kept");
  ReleaseTable loaded(TableLayout::Platform);
  loaded.LoadState(dir.file("TL77.tls"));
  EXPECT_EQ(loaded.rowCount(), 2u);
  loaded.LoadState(dir.file("TL81.tls"));
  EXPECT_EQ(loaded.rowCount(), 2u);
  // The settings file is the caller's.
  EXPECT_FALSE(std::filesystem::exists(dir.file("varnel.ini")));
}

TEST_F(MainWindowTest, AFailedShutdownStepIsReportedAndTheNextStillRuns) {
  MainWindowServices s = services();
  // The autostart step fails first, and then the 7.7 save. The errors are checked in that order,
  // so the steps that follow a failure must have run.
  s.writeAutostart = [](bool) { throw VarnelError("autostart entry", "refused"); };
  TfmMain& w = makeWindow(std::move(s));
  // Two rows in each table, because a table with a single row is not saved at shutdown, and then
  // neither the failing save nor the two good ones would take place.
  for (ReleaseTable* t : {&w.tables().TL77, &w.tables().TLReglament, &w.tables().TL81}) {
    test::addRow(*t, {"a", "7.70.1", "1"});
    test::addRow(*t, {"b", "7.70.1", "2"});
  }
  // A directory where the 7.7 state file was saved before: that save must fail.
  w.tables().TL77.SaveState("TL77.tls");
  std::filesystem::remove(dir.file("TL77.tls"));
  std::filesystem::create_directory(dir.file("TL77.tls"));
  w.BeforeDestruction();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("autostart entry"), std::string::npos);
  EXPECT_NE(errors[1].find("TL77.tls"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("TLReglament.tls")));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("TL81.tls")));
}

TEST_F(MainWindowTest, ACloseDuringAReadEndsTheRefreshThereAndThenTheProgram) {
  TfmMain& w = makeWindow();
  w.show();
  // The fixture runs this inside makeParser. close() reaches cancelRead, which sets readCancelled,
  // and makeParser then throws Cancelled on the same call, as a read cut short would. The
  // exception must not turn up among the errors.
  duringParse = [&] { w.close(); };
  w.acRefresh->trigger();
  EXPECT_EQ(parsersMade, 1) << "no second read after the quit";
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, ClosingAndExitEndTheEventLoop) {
  TfmMain& w = makeWindow();
  // The same window is shown again for the second way, so a close has to leave it usable.
  for (QAction* way : {w.acExit, w.miClose}) {
    w.show();
    // Queued, because exec() has to be running before a quit can end it.
    QTimer::singleShot(0, way, &QAction::trigger);
    QTimer guard;
    guard.setSingleShot(true);
    // If the quit does not come within 5 seconds, this ends the loop with 1 and the check for 0
    // fails, where the test would otherwise hang.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    // Hiding the last window does not end the application in these tests, so exec() returns 0
    // because of an actual quit and not as a side effect of the window going away.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(w.isVisible());
  }
  w.show();
  QTimer::singleShot(0, w.captionBar->captionClose, &QToolButton::click);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(w.isVisible());
}

// A release page with these 7.7 rows (name and date) and no others.
std::string pageWith77(const std::vector<std::pair<const char*, const char*>>& nameAndDate) {
  // Just the 7.7 list is filled; the other lists of the page stay empty. Each row gets the version
  // "7.70.2", so a test tells its rows apart by name and date.
  test::PageItems items;
  for (const auto& [name, date] : nameAndDate)
    items.t77.push_back({date, name, "7.70.2", std::nullopt});
  return test::releasePageBytes(items);
}

// Calls `action` as each pop-up is shown, with the count of pop-ups shown so far.
class PopUpShows : public QObject {
 public:
  explicit PopUpShows(std::function<void(int)> action) : action_(std::move(action)) {
    // The filter sits on the application, because a pop-up is made within the refresh and a test
    // has no pointer to it beforehand. From there it sees the events of every object, so
    // eventFilter() picks out the pop-ups by name.
    qApp->installEventFilter(this);
  }
  ~PopUpShows() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The count goes up before the call, so the first pop-up passes 1. The action runs before the
    // pop-up itself gets the event, in the middle of the refresh.
    if (event->type() == QEvent::Show && watched->objectName() == "fmPopUp") action_(++shown_);
    // The event always goes on to its receiver: this class watches and holds nothing back.
    return false;
  }

 private:
  std::function<void(int)> action_;
  int shown_ = 0;
};

TEST_F(MainWindowTest, DuringAReadTheTablesAreTheUsersAndDuringTheComparisonOnlyTicksAreTaken) {
  ReleaseTable saved(TableLayout::Platform);
  test::addRow(saved, {"a", "7.70.1", "1"});
  test::addRow(saved, {"b", "7.70.1", "1"});
  // Only "a" is ticked, and only its date differs on the page, 1 against 2, so its row is the one
  // to be announced. That pop-up is what lets the test act during the comparison.
  saved.setCell(0, 3, "True");
  saved.SaveState(dir.file("TL77.tls"));
  page = pageWith77({{"a", "2"}, {"b", "1"}});
  TfmMain& w = makeWindow();
  // The window's tables start empty, and the callbacks below need row 1 to tick and to try to
  // delete, so the rows of the state file are put in by hand.
  test::addRow(w.tables().TL77, {"a", "7.70.1", "1"});
  test::addRow(w.tables().TL77, {"b", "7.70.1", "1"});
  const std::size_t r = w.tables().TLReglament.appendRow();
  w.tables().TLReglament.setCell(r, 3, "1 кв. 2024");
  w.show();
  // Gives del1 a row to act on. Without a current row it would do nothing anyway, and the
  // unchanged row count would prove nothing.
  w.TL77->setCurrentIndex(w.TL77Model->index(1, 0));

  // The flags start at the opposite of what is expected below, so a callback that did not run
  // fails the test.
  bool tickedDuringRead = false;
  bool editedDuringRead = false;
  duringParse = [&] {
    tickedDuringRead =
        w.TL77Model->setData(w.TL77Model->index(1, 3), Qt::Checked, Qt::CheckStateRole);
    editedDuringRead = w.TLReglamentModel->setData(w.TLReglamentModel->index(0, 3), "2 кв. 2024");
    // The refresh works through the rows by position after the read: no deletion.
    w.del1->trigger();
  };
  // The comparison reads the watch flag afresh at every test; it matches rows by position and
  // by quarter/year, which must hold still.
  bool tickedDuringFade = false;
  bool editedDuringFade = true;
  // This object must live until the refresh is over. Its callback runs inside the comparison,
  // while the pop-up is being shown.
  PopUpShows onShow([&](int) {
    tickedDuringFade =
        w.TL77Model->setData(w.TL77Model->index(1, 3), Qt::Checked, Qt::CheckStateRole);
    editedDuringFade = w.TLReglamentModel->setData(w.TLReglamentModel->index(0, 3), "3 кв. 2024");
    w.del1->trigger();
  });
  w.acRefresh->trigger();

  EXPECT_TRUE(tickedDuringRead);
  EXPECT_TRUE(editedDuringRead);
  EXPECT_TRUE(tickedDuringFade);
  // setData() itself refuses the edit, so the quarter from the read, "2 кв. 2024", is still there
  // afterwards. The tick made in the same callback is accepted.
  EXPECT_FALSE(editedDuringFade);
  EXPECT_EQ(w.tables().TL77.rowCount(), 2u);
  EXPECT_EQ(w.tables().TL77.getCell(0, 2), Cell("2")) << "the change was found";
  EXPECT_EQ(w.tables().TL77.getCell(1, 3), Cell("True"));
  EXPECT_EQ(w.tables().TLReglament.getCell(0, 3), Cell("2 кв. 2024"));
  EXPECT_TRUE(errors.empty());

  // Afterwards they are the user's again.
  duringParse = nullptr;
  EXPECT_TRUE(w.TLReglamentModel->setData(w.TLReglamentModel->index(0, 3), "3 кв. 2024"));
  // The current row is set again, so the same command that was ignored twice now deletes "b" and
  // one row is left.
  w.TL77->setCurrentIndex(w.TL77Model->index(1, 0));
  w.del1->trigger();
  EXPECT_EQ(w.tables().TL77.rowCount(), 1u);
}

TEST_F(MainWindowTest, ATickMadeDuringAReadIsInTheStateFileAfterTheRefresh) {
  ReleaseTable saved(TableLayout::Platform);
  test::addRow(saved, {"a", "7.70.1", "1"});
  test::addRow(saved, {"b", "7.70.1", "1"});
  saved.SaveState(dir.file("TL77.tls"));
  // The dates are those of the state file, so no date on the page changes and the tick is the
  // change under test.
  page = pageWith77({{"a", "1"}, {"b", "1"}});
  TfmMain& w = makeWindow();
  w.acRefresh->trigger();  // the table now stands for its file

  duringParse = [&] {
    // Ticks row 1 while the refresh waits for its page, after the table was filled and before the
    // refresh finishes.
    ASSERT_TRUE(w.TL77Model->setData(w.TL77Model->index(1, 3), Qt::Checked, Qt::CheckStateRole));
  };
  w.acRefresh->trigger();

  // A fresh table is loaded from the file, so the check sees what was written and not what the
  // window holds in memory.
  ReleaseTable onDisk(TableLayout::Platform);
  onDisk.LoadState(dir.file("TL77.tls"));
  ASSERT_EQ(onDisk.rowCount(), 2u);
  EXPECT_EQ(onDisk.getCell(1, 3), Cell("True"));
  EXPECT_EQ(w.tables().TL77.getCell(1, 3), Cell("True"));
  EXPECT_TRUE(errors.empty());
}

TEST_F(MainWindowTest, AQuitDuringThePopUpsEndsTheRefreshAtThatRowAndTheAnnouncedOnesAreSaved) {
  ReleaseTable saved(TableLayout::Platform);
  for (const char* name : {"a", "b", "c"}) test::addRow(saved, {name, "7.70.1", "1"});
  // Ticks all three rows. With new dates on the page each of them would be announced, which gives
  // a second pop-up to quit at and a third row that must not be reached.
  for (std::size_t r = 0; r < 3; ++r) saved.setCell(r, 3, "True");
  saved.SaveState(dir.file("TL77.tls"));
  page = pageWith77({{"a", "2"}, {"b", "2"}, {"c", "2"}});
  TfmMain& w = makeWindow();
  w.show();
  PopUpShows onShow([&](int shown) {
    // The window is closed as the second pop-up, that of "b", appears. By then "a" is done, "b"
    // has its new date and "c" has not been compared.
    if (shown == 2) w.close();
  });

  w.acRefresh->trigger();
  EXPECT_TRUE(errors.empty()) << "a quit is no error";
  EXPECT_FALSE(w.isVisible());
  // The shutdown's save must keep the half-finished state: new dates for "a" and "b", the old one
  // for "c", so that the next comparison still finds a difference there.
  w.BeforeDestruction();

  ReleaseTable reloaded(TableLayout::Platform);
  reloaded.LoadState(dir.file("TL77.tls"));
  ASSERT_EQ(reloaded.rowCount(), 3u);
  EXPECT_EQ(reloaded.getCell(0, 2), Cell("2"));
  EXPECT_EQ(reloaded.getCell(1, 2), Cell("2")) << "the row whose pop-up was fading";
  EXPECT_EQ(reloaded.getCell(2, 2), Cell("1")) << "announced at the next start";
}

}  // namespace
}  // namespace varnel
