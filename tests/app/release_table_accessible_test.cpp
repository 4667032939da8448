// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTreeView>
#include <filesystem>
#include <vector>

#include "app/release_table_model.h"
#include "main_window_fixture.h"
#include "support/table_cells.h"

namespace varnel {
namespace {

// Checks what assistive tools get from the release tables of the main window: roles, names, check
// states and actions. Each test fills the window's tables, shows the window, then goes from a view
// through of() to its table interface and on to single cells. What is read there is compared with
// the model, and actions are followed the other way, from the accessible cell to the value stored
// in the table.
class ReleaseTableAccessibleTest : public test::MainWindowTest {
 protected:
  // Gives null for an object without an interface. Qt keeps the interfaces it hands out, so
  // callers don't delete them.
  static QAccessibleInterface* of(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
  }
};

TEST_F(ReleaseTableAccessibleTest, ATableWithItsColumnHeadersAndCheckBoxCells) {
  TfmMain& w = makeWindow();
  test::addRow(w.tables().TL77, {"Бухгалтерский учет", "7.70.403", "18.02.2008", "True"});
  // Three values only: the watch flag of this row stays absent, which the last check of the test
  // needs.
  test::addRow(w.tables().TL77, {"Торговля и склад", "7.70.411", "01.02.2008"});
  test::addRow(w.tables().TLReglament,
               {"Бухгалтерский учет", "7.70.330", "22.02.2008", "1 квартал 2008 г.", "False"});
  w.show();

  const struct {
    QTreeView* view;
    ReleaseTableModel* model;
    std::vector<const char*> headers;
  } cases[] = {
      {w.TL77,
       w.TL77Model,
       {"Наименование", "Последний релиз ", "Дата обновления", "Обновлять", ""}},
      {w.TLReglament,
       w.TLReglamentModel,
       {"Наименование", "Последний релиз ", "Дата обновления", "Квартал/год", "Обновлять", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view->objectName().toStdString());
    QAccessibleInterface* table = of(c.view);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    const int columns = static_cast<int>(c.headers.size());
    ASSERT_EQ(cells->columnCount(), columns);
    EXPECT_EQ(cells->rowCount(), c.model->rowCount());
    // The header row counts as children too: TL77 has (2 + 1) * 5 = 15, TLReglament (1 + 1) * 6 =
    // 12.
    EXPECT_EQ(table->childCount(), (c.model->rowCount() + 1) * columns);
    for (int column = 0; column < columns; ++column) {
      QAccessibleInterface* header = table->child(column);
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
      EXPECT_EQ(header->text(QAccessible::Name), QString::fromUtf8(c.headers[column]));
      EXPECT_EQ(cells->columnDescription(column), QString::fromUtf8(c.headers[column]));
    }
    // The link column is there, as in the model, but not shown.
    EXPECT_TRUE(cells->cellAt(0, c.model->linkColumn())->state().invisible);

    QAccessibleInterface* name = cells->cellAt(0, 0);
    EXPECT_EQ(name->role(), QAccessible::Cell);
    EXPECT_EQ(name->text(QAccessible::Name), "Бухгалтерский учет");
    // Children run row by row after the headers, so the first cell of row 0 has index 5 in TL77
    // and 6 in TLReglament.
    EXPECT_EQ(table->indexOfChild(name), columns);
    EXPECT_EQ(name->parent(), table);
    QAccessibleTableCellInterface* place = name->tableCellInterface();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->rowIndex(), 0);
    EXPECT_EQ(place->columnIndex(), 0);
    ASSERT_EQ(place->columnHeaderCells().size(), 1);
    EXPECT_EQ(place->columnHeaderCells()[0], table->child(0));

    QAccessibleInterface* tick = cells->cellAt(0, c.model->checkColumn());
    EXPECT_EQ(tick->role(), QAccessible::CheckBox);
    // The cell has no text of its own to be read out, so its name is the caption of its column.
    EXPECT_EQ(tick->text(QAccessible::Name), "Обновлять");
    EXPECT_TRUE(tick->state().checkable);
    // Row 0 stores "True" in TL77 and "False" in TLReglament.
    EXPECT_EQ(tick->state().checked, c.view == w.TL77);
    // value(0) gives an empty string for an empty list, so a missing action fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(tick->actionInterface()->actionNames().value(0),
              QAccessibleActionInterface::toggleAction());
  }
  // An absent watch flag shows unchecked.
  EXPECT_FALSE(of(w.TL77)->tableInterface()->cellAt(1, 3)->state().checked);
}

TEST_F(ReleaseTableAccessibleTest, TheToggleActionTicksAndUnticksAndOnlyTickCellsHaveIt) {
  TfmMain& w = makeWindow();
  test::addRow(w.tables().TL81, {"Бухгалтерия предприятия", "1.6.5.2", "14.02.2008"});
  test::addRow(w.tables().TL81, {"Управление торговлей", "10.3.2.1", "11.02.2008"});
  w.show();
  // This one interface is kept for the whole test, so the later state() calls also prove that it
  // reads the current value and not a copy.
  QAccessibleInterface* tick = of(w.TL81)->tableInterface()->cellAt(0, w.TL81Model->checkColumn());
  ASSERT_NE(tick, nullptr);

  tick->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(w.tables().TL81.getCell(0, 3), Cell("True"));
  EXPECT_TRUE(tick->state().checked);
  // The tick went to the state file at once, as a click's does.
  EXPECT_TRUE(std::filesystem::exists(dir.file("TL81.tls")));

  // While a refresh compares, ticks stay allowed.
  w.TL81Model->setLocked(true);
  tick->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  // The flag went from absent to "True" and now to "False": unticking stores a value, it doesn't
  // clear the cell.
  EXPECT_EQ(w.tables().TL81.getCell(0, 3), Cell("False"));
  EXPECT_FALSE(tick->state().checked);
  w.TL81Model->setLocked(false);

  // A text cell has no toggle; its one action makes it the current cell.
  QAccessibleInterface* date = of(w.TL81)->tableInterface()->cellAt(0, 2);
  EXPECT_EQ(date->actionInterface()->actionNames(),
            QStringList{QAccessibleActionInterface::setFocusAction()});
  // An action the cell doesn't offer must be ignored: the flag of the same row stays "False".
  date->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(w.tables().TL81.getCell(0, 3), Cell("False"));
  date->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_EQ(w.TL81->currentIndex(), w.TL81Model->index(0, 2));
}

TEST_F(ReleaseTableAccessibleTest, RowsThatGoLeaveNoStaleCells) {
  TfmMain& w = makeWindow();
  for (const char* product : {"a", "b"}) test::addRow(w.tables().TL77, {product, "1", "2"});
  w.show();
  // Fetched before the deletion and used after it, as a client that holds on to the table would
  // do.
  QAccessibleTableInterface* cells = of(w.TL77)->tableInterface();
  ASSERT_EQ(cells->cellAt(1, 0)->text(QAccessible::Name), "b");
  // The deletion takes the current row, so "a" goes and "b" moves up to row 0.
  w.TL77->setCurrentIndex(w.TL77Model->index(0, 0));
  w.del1->trigger();
  ASSERT_EQ(cells->rowCount(), 1);
  EXPECT_EQ(cells->cellAt(0, 0)->text(QAccessible::Name), "b");
  // This position was asked for while it held "b"; a cell remembered from then must not come back.
  EXPECT_EQ(cells->cellAt(1, 0), nullptr);
  // The header row and the one row left, five columns each.
  EXPECT_EQ(of(w.TL77)->childCount(), 2 * 5);
}

}  // namespace
}  // namespace varnel
