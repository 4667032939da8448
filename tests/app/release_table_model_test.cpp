// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/release_table_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTreeView>
#include <memory>
#include <optional>

#include "support/table_cells.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

// Tests ReleaseTableModel as the link between a ReleaseTable and Qt's views. Each test builds a
// table, puts a model over it, then changes one side and looks at the other: setData() must reach
// the stored cells, and changes made to the table must show in the model and in a view on it.
// Reads go through the same roles a view uses, with text() for display text and checkState() for
// ticks. The table is declared before its model, so the model is destroyed first.
QString text(const QAbstractItemModel& model, int row, int column) {
  return model.data(model.index(row, column)).toString();
}

// An index without a check state also reads as Qt::Unchecked here, because an invalid QVariant
// converts to 0.
Qt::CheckState checkState(const QAbstractItemModel& model, int row, int column) {
  return static_cast<Qt::CheckState>(
      model.data(model.index(row, column), Qt::CheckStateRole).toInt());
}

TEST(ReleaseTableModelTest, ShowsTheCellsUnderTheCaptionsOfEachLayout) {
  ReleaseTable platform(TableLayout::Platform);
  test::addRow(platform, {"Бухгалтерия", "7.70.555", "01.02.2008", std::nullopt, "http://x.ru/1"});
  ReleaseTableModel model(platform);
  // Stays attached for the rest of the test and aborts the run as soon as the model breaks a rule
  // of Qt's model interface.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.columnCount(), 5);
  EXPECT_EQ(text(model, 0, 0), "Бухгалтерия");
  EXPECT_EQ(text(model, 0, 1), "7.70.555");
  EXPECT_EQ(text(model, 0, 2), "01.02.2008");
  EXPECT_EQ(text(model, 0, 4), "http://x.ru/1");
  EXPECT_EQ(model.checkColumn(), 3);
  EXPECT_EQ(model.linkColumn(), 4);

  const QStringList platformCaptions = {"Наименование", "Последний релиз ", "Дата обновления",
                                        "Обновлять", ""};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), platformCaptions[c]);
  }
  ReleaseTable reglament(TableLayout::Reglament);
  // This table has no rows: captions and column positions depend on the layout alone.
  ReleaseTableModel reglamentModel(reglament);
  const QStringList reglamentCaptions = {"Наименование", "Последний релиз ", "Дата обновления",
                                         "Квартал/год",  "Обновлять",        ""};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(reglamentModel.headerData(c, Qt::Horizontal).toString(), reglamentCaptions[c]);
  }
  // The extra quarter/year column at 3 moves the check box from 3 to 4 and the link from 4 to 5.
  EXPECT_EQ(reglamentModel.checkColumn(), 4);
  EXPECT_EQ(reglamentModel.linkColumn(), 5);
  // Name and release captions are centred, the others are not.
  auto alignment = [&](int c) {
    return Qt::Alignment(model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
  };
  // The value may carry vertical flags as well, so only the horizontal part is compared.
  EXPECT_EQ(alignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(alignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(alignment(2) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST(ReleaseTableModelTest, OnlyTrueShowsTickedAndTickingStoresTrueOrFalse) {
  ReleaseTable table(TableLayout::Platform);
  test::addRow(table, {"a", "1", "d", std::nullopt, "l"});
  test::addRow(table, {"b", "1", "d", "True", "l"});
  test::addRow(table, {"c", "1", "d", "False", "l"});
  // Lower case on purpose: the comparison is exact, so "true" counts as unticked, just as an
  // absent or an empty flag does.
  test::addRow(table, {"d", "1", "d", "true", "l"});
  test::addRow(table, {"e", "1", "d", "", "l"});
  ReleaseTableModel model(table);
  const Qt::CheckState expected[] = {Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Unchecked,
                                     Qt::Unchecked};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(checkState(model, row, 3), expected[row]) << row;
  // The check box column shows no text of its own.
  EXPECT_FALSE(model.data(model.index(1, 3)).isValid());

  // The absent flag becomes "True" here, and below the "True" of row 1 becomes "False"; neither
  // way leaves the cell absent.
  EXPECT_TRUE(model.setData(model.index(0, 3), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(table.getCell(0, 3), Cell("True"));
  EXPECT_TRUE(model.setData(model.index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(table.getCell(1, 3), Cell("False"));
  EXPECT_EQ(checkState(model, 0, 3), Qt::Checked);
  EXPECT_EQ(checkState(model, 1, 3), Qt::Unchecked);
}

TEST(ReleaseTableModelTest, OnlyTheCheckBoxAndTheQuarterYearCanBeChanged) {
  ReleaseTable platform(TableLayout::Platform);
  test::addRow(platform, {"a", "1", "d", std::nullopt, "l"});
  ReleaseTableModel platformModel(platform);
  // Column 3 is left out because it holds the check box in this layout.
  for (int c : {0, 1, 2, 4}) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(platformModel.flags(platformModel.index(0, c)) &
                 (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    EXPECT_FALSE(platformModel.setData(platformModel.index(0, c), "x"));
  }
  EXPECT_TRUE(platformModel.flags(platformModel.index(0, 3)) & Qt::ItemIsUserCheckable);
  // Without a role setData() means Qt::EditRole, and the check box column takes only
  // Qt::CheckStateRole. Text written here would otherwise replace the flag.
  EXPECT_FALSE(platformModel.setData(platformModel.index(0, 3), "x"));
  // Comparing with a freshly built row shows that none of the refused writes left a trace, and
  // that the absent flag is still absent.
  EXPECT_EQ(platform.rowAt(0), [] {
    ReleaseTable t(TableLayout::Platform);
    test::addRow(t, {"a", "1", "d", std::nullopt, "l"});
    return t.rowAt(0);
  }());

  ReleaseTable reglament(TableLayout::Reglament);
  test::addRow(reglament, {"Отчетность", "1", "d", "1 кв. 2008", std::nullopt, "l"});
  ReleaseTableModel reglamentModel(reglament);
  // The same column number is the check box in the platform layout, so what may be edited has to
  // follow the layout.
  EXPECT_TRUE(reglamentModel.flags(reglamentModel.index(0, 3)) & Qt::ItemIsEditable);
  EXPECT_TRUE(reglamentModel.setData(reglamentModel.index(0, 3), "2 кв. 2008"));
  EXPECT_EQ(reglament.getCell(0, 3), Cell("2 кв. 2008"));
  EXPECT_TRUE(reglamentModel.flags(reglamentModel.index(0, 4)) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(reglamentModel.flags(reglamentModel.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(reglamentModel.setData(reglamentModel.index(0, 0), "x"));
  EXPECT_EQ(reglament.getCell(0, 0), Cell("Отчетность"));
}

TEST(ReleaseTableModelTest, PageTextsShowWithoutDirectionControlsAndAreStoredAsTheyCame) {
  ReleaseTable reglament(TableLayout::Reglament);
  // U+202E would show "1.2.3 exe.fdp" as "pdf.exe 3.2.1".
  test::addRow(reglament, {"\u202E1.2.3 exe.fdp", "\u2066\u202A7.70\u202C\u2069",
                           "\u202D01.02.2008\u202B", "\u2067\u20681 кв.\u2069", std::nullopt, " "});
  // The row above carries all nine embedding, override and isolate controls, U+202A to U+202E and
  // U+2066 to U+2069, at the start and at the end of texts.
  ReleaseTableModel model(reglament);
  EXPECT_EQ(text(model, 0, 0), "1.2.3 exe.fdp");
  EXPECT_EQ(text(model, 0, 1), "7.70");
  EXPECT_EQ(text(model, 0, 2), "01.02.2008");
  // The editor is filled from Qt::EditRole, so it must get the same stripped text as the display.
  EXPECT_EQ(model.data(model.index(0, 3), Qt::EditRole).toString(), "1 кв.");
  // Other letters, the Arabic and Hebrew ones included, stay.
  reglament.setCell(0, 0, "\u05D0 \u0627 \u200F\u00A0x");
  // U+200F is a direction mark, not one of the stripped controls, and stays along with the
  // no-break space.
  EXPECT_EQ(text(model, 0, 0), "\u05D0 \u0627 \u200F\u00A0x");

  // The quarter/year committed as the editor showed it keeps its stored text, which the
  // refresh matches against the page; another text replaces it.
  QSignalSpy changedByUser(&model, &ReleaseTableModel::changedByUser);
  // Returns true although the cell keeps its text: the commit is accepted, and "1 кв." equals the
  // stored text once its controls are taken out.
  EXPECT_TRUE(model.setData(model.index(0, 3), "1 кв."));
  EXPECT_EQ(reglament.getCell(0, 3), Cell("\u2067\u20681 кв.\u2069"));
  EXPECT_TRUE(model.setData(model.index(0, 3), "2 кв."));
  EXPECT_EQ(reglament.getCell(0, 3), Cell("2 кв."));
  // Two commits, two signals: the one that kept the stored text is announced as well.
  EXPECT_EQ(changedByUser.size(), 2);
}

TEST(ReleaseTableModelTest, WhileLockedTicksAreTakenAndQuarterYearEditsRefused) {
  ReleaseTable reglament(TableLayout::Reglament);
  test::addRow(reglament, {"Отчетность", "1", "d", "1 кв. 2008", std::nullopt, "l"});
  ReleaseTableModel model(reglament);
  QSignalSpy changedByUser(&model, &ReleaseTableModel::changedByUser);
  model.setLocked(true);
  EXPECT_TRUE(model.flags(model.index(0, 4)) & Qt::ItemIsUserCheckable);
  // A tick given during the lock is stored at once, not put off until the unlock.
  EXPECT_TRUE(model.setData(model.index(0, 4), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(reglament.getCell(0, 4), Cell("True"));
  EXPECT_FALSE(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);
  // flags() only keeps a view from opening an editor. One that was open before the lock still
  // commits through setData(), so the refusal has to be here too.
  EXPECT_FALSE(model.setData(model.index(0, 3), "2 кв. 2008"));
  EXPECT_EQ(reglament.getCell(0, 3), Cell("1 кв. 2008"));
  // Only the tick was announced; a refused edit must not look like a change by the user.
  EXPECT_EQ(changedByUser.size(), 1);
  model.setLocked(false);
  // The very edit refused above goes through now, so the lock was the only thing in its way.
  EXPECT_TRUE(model.setData(model.index(0, 3), "2 кв. 2008"));
  EXPECT_EQ(changedByUser.size(), 2);
}

TEST(ReleaseTableModelTest, AViewFollowsEveryChangeOfTheTable) {
  test::TempDir dir;
  ReleaseTable bigger(TableLayout::Platform);
  test::addRow(bigger, {"x", "1", "d1", "True", "l"});
  test::addRow(bigger, {"y", "2", "d2", std::nullopt, "l"});
  test::addRow(bigger, {"z", "3", "d3", std::nullopt, "l"});
  // Saved so that LoadState() below replaces one row by three, a change in the row count and not
  // just in the texts.
  bigger.SaveState(dir.file("three.tls"));

  ReleaseTable table(TableLayout::Platform);
  test::addRow(table, {"old", "0", "d0", std::nullopt, "l"});
  ReleaseTableModel model(table);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QTreeView view;
  view.setModel(&model);
  view.resize(400, 200);
  view.show();

  // Created after the view is set up, so it counts only the change that follows.
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  table.setCell(0, 1, "0.1");
  ASSERT_EQ(changed.size(), 1);
  // The first argument of dataChanged is the top left index: the signal names the changed cell,
  // not the whole table.
  EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, 1));

  table.LoadState(dir.file("three.tls"));
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(text(model, 2, 0), "z");
  EXPECT_EQ(checkState(model, 0, 3), Qt::Checked);
  // A view that had missed the load would still know one row and have no rectangle for the third.
  EXPECT_TRUE(view.visualRect(model.index(2, 0)).isValid());

  table.removeRow(0);
  EXPECT_EQ(model.rowCount(), 2);
  // Row "x" went, so "y" moved up from row 1 to row 0.
  EXPECT_EQ(text(model, 0, 0), "y");
  table.appendRow();
  EXPECT_EQ(model.rowCount(), 3);
  table.removeAllRows();
  EXPECT_EQ(model.rowCount(), 0);
  // With no rows left, the view has nothing to place at row 0.
  EXPECT_FALSE(view.visualRect(model.index(0, 0)).isValid());
}

TEST(ReleaseTableModelTest, ADestroyedModelNoLongerWatchesItsTable) {
  ReleaseTable table(TableLayout::Platform);
  { ReleaseTableModel model(table); }
  // The model is gone by now. Adding and clearing rows would call into it if it were still
  // registered with the table, so getting through these two lines is the real check.
  test::addRow(table, {"a", "1", "d", std::nullopt, "l"});
  table.removeAllRows();
  EXPECT_EQ(table.rowCount(), 0u);
}

}  // namespace
}  // namespace varnel
