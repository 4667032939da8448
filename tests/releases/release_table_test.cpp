// SPDX-License-Identifier: GPL-3.0-or-later
#include "releases/release_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "infra/varnel_error.h"
#include "support/table_cells.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

using test::addRows;

// A release table is taken through its row and cell operations, its state file, and failed loads
// and saves. rowsOf copies all rows so that a loaded table can be compared with the saved one, and
// RecordingObserver logs what a view is told along the way. Two kinds of failed load are kept
// apart: a file that can't be opened leaves rows and observer untouched, while one that opens but
// holds unreadable content empties the table in one reset. After either, the table no longer
// counts as holding that file's state.
std::vector<ReleaseRow> rowsOf(const ReleaseTable& table) {
  std::vector<ReleaseRow> rows;
  for (std::size_t i = 0; i < table.rowCount(); ++i) {
    rows.push_back(table.rowAt(i));
  }
  return rows;
}

// Records what a view would be told, with the row count it would see at that moment.
class RecordingObserver : public TableObserver {
 public:
  // Keeps a reference, so the table must outlive the observer. The tests declare the observer
  // after the table and detach it before it is destroyed.
  explicit RecordingObserver(const ReleaseTable& table) : table_(table) {}
  void beginReset() override { note("beginReset"); }
  void endReset() override { note("endReset"); }
  void beginAppendRow(std::size_t row) override { note("beginAppend " + std::to_string(row)); }
  void endAppendRow() override { note("endAppend"); }
  void beginRemoveRow(std::size_t row) override { note("beginRemove " + std::to_string(row)); }
  void endRemoveRow() override { note("endRemove"); }
  void cellChanged(std::size_t row, std::size_t column) override {
    note("cell " + std::to_string(row) + "," + std::to_string(column));
  }
  std::vector<std::string> events;

 private:
  // The row count shows on which side of the change a call comes: appending the first row gives
  // "beginAppend 0 /0" and then "endAppend /1".
  void note(const std::string& event) {
    events.push_back(event + " /" + std::to_string(table_.rowCount()));
  }
  const ReleaseTable& table_;
};

TEST(Cell, EqualityIsExactAndAbsentIsNotEmpty) {
  struct Case {
    Cell a;
    Cell b;
    bool equal;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true},
      {"", "", true},
      {"True", "True", true},
      {"Релиз", "Релиз", true},
      {std::nullopt, "", false},
      {"True", "true", false},
      {"3.0.1", "3.0.1 ", false},
      {" 3.0.1", "3.0.1", false},
      {"Релиз", "релиз", false},
      {"e\xCC\x81", "\xC3\xA9", false},
  };
  // The last case is the same visible letter, once as e with a combining accent and once as a
  // single character. The bytes differ and no normalization is done, so the cells are unequal.
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.value_or("<absent>") << " / " << c.b.value_or("<absent>");
  }
}

TEST(ReleaseTable, OperationsAndWhatAViewIsTold) {
  ReleaseTable table(TableLayout::Reglament);
  RecordingObserver observer(table);
  table.setObserver(&observer);

  EXPECT_EQ(table.columnCount(), 6u);
  EXPECT_EQ(table.appendRow(), 0u);
  EXPECT_EQ(table.appendRow(), 1u);
  EXPECT_EQ(table.rowAt(1).columnCount(), 6u);
  EXPECT_EQ(table.getCell(1, 5), std::nullopt);
  table.setCell(1, 5, "http://x");
  EXPECT_EQ(table.getCell(1, 5), "http://x");
  // assignCell can make a cell absent again, and the view hears of it as an ordinary cell change.
  table.assignCell(1, 5, std::nullopt);
  EXPECT_EQ(table.getCell(1, 5), std::nullopt);
  table.assignCell(1, 5, "http://y");
  EXPECT_EQ(table.getCell(1, 5), "http://y");
  table.setCell(1, 0, "second");
  // Later rows move up, so the text put into row 1 is read from row 0 next.
  table.removeRow(0);
  EXPECT_EQ(table.getCell(0, 0), "second");
  // Clearing is reported as one reset, not as a removal for each row.
  table.removeAllRows();
  EXPECT_EQ(table.rowCount(), 0u);

  const std::vector<std::string> expected = {
      "beginAppend 0 /0", "endAppend /1", "beginAppend 1 /1", "endAppend /2",
      "cell 1,5 /2",      "cell 1,5 /2",  "cell 1,5 /2",      "cell 1,0 /2",
      "beginRemove 0 /2", "endRemove /1", "beginReset /1",    "endReset /0",
  };
  EXPECT_EQ(observer.events, expected);

  EXPECT_THROW(table.getCell(0, 0), std::out_of_range);
  EXPECT_THROW(table.removeRow(0), std::out_of_range);
  table.appendRow();
  // The table has columns 0 to 5, so 6 is the first index past the end.
  EXPECT_THROW(table.setCell(0, 6, "x"), std::out_of_range);
  table.setObserver(nullptr);
}

// Rows with everything a state file must carry unchanged.
const std::vector<std::vector<Cell>> kPlatformRows = {
    {"Бухгалтерия предприятия", "3.0.150.23", "12.03.2024", "True", "http://host/a?b=1&c=2"},
    {"  leading and trailing  ", " ", "", "False", " "},
    {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"quotes \" back\\slash / tab\t line\r\nend \x01", "日本", "ё", std::nullopt, ""},
    {"Бухгалтерия предприятия", "3.0.150.23", "12.03.2024", "True", "http://host/a?b=1&c=2"},
};

TEST(ReleaseTableState, RoundTripsBothLayouts) {
  TempDir dir;
  ReleaseTable platform(TableLayout::Platform);
  addRows(platform, kPlatformRows);
  platform.SaveState(dir.file("TL77.tls"));

  ReleaseTable reglament(TableLayout::Reglament);
  addRows(reglament, {{"Отчетность", "1.2", "01.01.2024", "1 квартал 2024", std::nullopt, " "},
                      {"Отчетность", "1.3", "01.04.2024", "", "True", "http://r"}});
  // Two thousand rows take the file well past a few lines, so reading and writing are tried on
  // more than a tiny text.
  for (int i = 0; i < 2000; ++i) {
    addRows(reglament, {{"row " + std::to_string(i), std::nullopt, "d", "q", "False", "l"}});
  }
  reglament.SaveState(dir.file("TLReglament.tls"));

  ReleaseTable loadedPlatform(TableLayout::Platform);
  // A row is there beforehand so that a load which added to the rows, and didn't replace them,
  // would fail the comparison.
  addRows(loadedPlatform, {{"to be replaced"}});
  loadedPlatform.LoadState(dir.file("TL77.tls"));
  EXPECT_EQ(rowsOf(loadedPlatform), rowsOf(platform));

  ReleaseTable loadedReglament(TableLayout::Reglament);
  loadedReglament.LoadState(dir.file("TLReglament.tls"));
  EXPECT_EQ(rowsOf(loadedReglament), rowsOf(reglament));

  // An empty table is a valid state too.
  ReleaseTable empty(TableLayout::Platform);
  // Saving no rows still writes a file that loads; the table loaded into held five rows, so the
  // load has to remove them.
  empty.SaveState(dir.file("empty.tls"));
  loadedPlatform.LoadState(dir.file("empty.tls"));
  EXPECT_EQ(loadedPlatform.rowCount(), 0u);
}

TEST(ReleaseTableState, FileLayout) {
  TempDir dir;
  ReleaseTable table(TableLayout::Platform);
  // The rows hold an absent cell, an empty text and a single blank. The file must keep them apart
  // as null, "" and " ".
  addRows(table, {{"Зарплата", "3.1", "01.02.2024", std::nullopt, " "},
                  {"B", std::nullopt, "", "True", "http://b"}});
  table.SaveState(dir.file("TL81.tls"));
  // UTF-8 without a byte-order mark, one row per line.
  EXPECT_EQ(readFile(dir.file("TL81.tls")),
            "{\n"
            "  \"format\": \"varnel-release-table\",\n"
            "  \"version\": 1,\n"
            "  \"columns\": 5,\n"
            "  \"rows\": [\n"
            "    [\"Зарплата\", \"3.1\", \"01.02.2024\", null, \" \"],\n"
            "    [\"B\", null, \"\", \"True\", \"http://b\"]\n"
            "  ]\n"
            "}\n");
}

TEST(ReleaseTableState, AFileThatCannotBeOpenedLeavesTheTableAsItWas) {
  TempDir dir;
  // A directory with a state file's name exists but can't be opened as a file, which adds a second
  // reason for failure to the missing name.
  fs::create_directory(dir.file("TL77.tls"));
  for (const std::string& name : {dir.file("missing.tls"), dir.file("TL77.tls")}) {
    ReleaseTable table(TableLayout::Platform);
    addRows(table, kPlatformRows);
    RecordingObserver observer(table);
    table.setObserver(&observer);
    try {
      table.LoadState(name);
      ADD_FAILURE() << "no error for " << name;
    } catch (const VarnelError& error) {
      EXPECT_EQ(error.subject(), name);
      EXPECT_EQ(error.reason().rfind("cannot open", 0), 0u) << error.reason();
    }
    EXPECT_EQ(table.rowCount(), kPlatformRows.size());
    EXPECT_EQ(table.getCell(0, 0), "Бухгалтерия предприятия");
    // No reset is announced, so a view keeps showing the rows that are still there.
    EXPECT_TRUE(observer.events.empty());
    table.setObserver(nullptr);
  }
}

TEST(ReleaseTableState, ContentThatCannotBeReadEmptiesTheTable) {
  // The text stops inside the JSON object, so a case needs to add just its rows and the closing
  // brace.
  const std::string head = R"({"format": "varnel-release-table", "version": 1, "columns": 5, )";
  const std::string good = head + R"("rows": [["a", "b", "c", null, " "]]})";
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"not JSON", "TL77 binary\x01\x02"},
      {"cut short", good.substr(0, good.size() - 2)},
      {"trailing garbage", good + " x"},
      {"byte-order mark", "\xEF\xBB\xBF" + good},
      {"array at the top", "[" + good + "]"},
      {"wrong format name", R"({"format": "other", "version": 1, "columns": 5, "rows": []})"},
      {"version 2",
       R"({"format": "varnel-release-table", "version": 2, "columns": 5, "rows": []})"},
      {"version as text",
       R"({"format": "varnel-release-table", "version": "1", "columns": 5, "rows": []})"},
      {"version 1.0",
       R"({"format": "varnel-release-table", "version": 1.0, "columns": 5, "rows": []})"},
      {"six columns for a platform table",
       R"({"format": "varnel-release-table", "version": 1, "columns": 6, "rows": []})"},
      {"columns missing", R"({"format": "varnel-release-table", "version": 1, "rows": []})"},
      {"extra key", head + R"("rows": [], "more": 1})"},
      {"key twice", head + R"("rows": [], "rows": []})"},
      {"rows not an array", head + R"("rows": {}})"},
      {"row not an array", head + R"("rows": ["a"]})"},
      {"short row", head + R"("rows": [["a", "b", "c", null]]})"},
      {"long row", head + R"("rows": [["a", "b", "c", null, " ", "x"]]})"},
      {"number cell", head + R"("rows": [["a", 3, "c", null, " "]]})"},
      {"boolean cell", head + R"("rows": [["a", "b", "c", true, " "]]})"},
      {"nested cell", head + R"("rows": [["a", ["b"], "c", null, " "]]})"},
      {"invalid UTF-8", head + "\"rows\": [[\"a\xC3\", \"b\", \"c\", null, \" \"]]}"},
      {"overlong UTF-8", head + "\"rows\": [[\"\xC0\xAF\", \"b\", \"c\", null, \" \"]]}"},
      {"lone surrogate", head + R"("rows": [["\ud800", "b", "c", null, " "]]})"},
      {"good rows then a bad one", head + R"("rows": [["a", "b", "c", null, " "], [1]]})"},
      {"deep nesting", head + "\"rows\": " + std::string(100000, '[') + "]}"},
      {"a long garbage token", "x" + std::string(1 << 20, 'q')},
      {"garbage with line breaks", "tru\r\nWARNING\nsome line\n" + std::string(500, 'z')},
  };

  TempDir dir;
  const std::string name = dir.file("TL77.tls");
  {
    // Loading the unchanged text first shows that the failures below come from what each case
    // alters, not from the shared head.
    writeFile(name, good);
    ReleaseTable table(TableLayout::Platform);
    table.LoadState(name);  // the fixture itself is sound
    EXPECT_EQ(table.rowCount(), 1u);
  }
  for (const Case& c : cases) {
    writeFile(name, c.content);
    ReleaseTable table(TableLayout::Platform);
    // The table starts with five rows, so an empty result proves that they were dropped.
    addRows(table, kPlatformRows);
    RecordingObserver observer(table);
    table.setObserver(&observer);
    try {
      table.LoadState(name);
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const VarnelError& error) {
      EXPECT_EQ(error.subject(), name) << c.name;
      // What reaches the error box and one line of the log: short, and naming the file.
      const std::string text = error.what();
      // Matters most for the token of more than 1 MiB and the garbage with line breaks, whose
      // content must not flow into the message unshortened.
      EXPECT_LE(text.size(), kMaxErrorTextBytes) << c.name;
      EXPECT_EQ(text.rfind(name + ": not a readable release table", 0), 0u) << text;
      EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << c.name;
    }
    EXPECT_EQ(table.rowCount(), 0u) << c.name;
    // The view sees a single reset from 5 rows to 0. In the case with a good row before a bad one,
    // that good row is not shown even for a moment.
    const std::vector<std::string> reset = {"beginReset /5", "endReset /0"};
    EXPECT_EQ(observer.events, reset) << c.name;
    table.setObserver(nullptr);
  }
}

TEST(ReleaseTableState, AFileOver64MiBIsNotATableEvenWhenItsContentWouldBe) {
  TempDir dir;
  const std::string name = dir.file("TL77.tls");
  ReleaseTable saved(TableLayout::Platform);
  addRows(saved, kPlatformRows);
  saved.SaveState(name);
  std::string padded = readFile(name);
  // 67,108,864 bytes. A file of exactly this size still loads, and the one blank added below makes
  // it too large.
  constexpr std::size_t kLimit = 64 * 1024 * 1024;
  padded.resize(kLimit, ' ');  // blanks after the object are still JSON
  writeFile(name, padded);
  ReleaseTable table(TableLayout::Platform);
  table.LoadState(name);
  EXPECT_EQ(table.rowCount(), kPlatformRows.size());

  padded += ' ';
  writeFile(name, padded);
  EXPECT_THROW(table.LoadState(name), VarnelError);
  // Exceeding the size counts as unreadable content, not as a failed open, so the five rows loaded
  // before are gone.
  EXPECT_EQ(table.rowCount(), 0u);
}

TEST(ReleaseTableState, TheRowsStandForAFileOnlyAfterLoadingOrSavingIt) {
  TempDir dir;
  const std::string name = dir.file("TL77.tls");
  ReleaseTable table(TableLayout::Platform);
  addRows(table, kPlatformRows);
  EXPECT_FALSE(table.holdsStateOf(name));
  table.SaveState(name);
  EXPECT_TRUE(table.holdsStateOf(name));
  EXPECT_FALSE(table.holdsStateOf(dir.file("TL81.tls")));
  // A user's change keeps the connection; rows filled from elsewhere end it.
  table.setCell(0, 3, "True");
  // Removing a single row is an edit of the same state, whereas removeAllRows below ends the link
  // to the file.
  table.removeRow(1);
  EXPECT_TRUE(table.holdsStateOf(name));
  table.removeAllRows();
  EXPECT_FALSE(table.holdsStateOf(name));

  table.LoadState(name);
  EXPECT_TRUE(table.holdsStateOf(name));
  writeFile(name, "damaged");
  EXPECT_THROW(table.LoadState(name), VarnelError);
  EXPECT_FALSE(table.holdsStateOf(name));
  // A successful save restores the link after the failed load, so the false result at the end must
  // come from the failed open that follows.
  table.SaveState(name);
  fs::remove(name);
  // The name now belongs to a directory, so this load fails at opening, unlike the damaged content
  // above.
  fs::create_directory(name);
  EXPECT_THROW(table.LoadState(name), VarnelError);
  EXPECT_FALSE(table.holdsStateOf(name)) << "a failed open counts as a failed load";
}

TEST(ReleaseTableState, AFailedSaveKeepsTheOldFile) {
  TempDir dir;
  const std::string name = dir.file("TL77.tls");
  ReleaseTable old(TableLayout::Platform);
  addRows(old, {{"old", "1", "01.01.2024", "True", " "}});
  old.SaveState(name);
  const std::string before = readFile(name);

  ReleaseTable table(TableLayout::Platform);
  addRows(table, kPlatformRows);

  // Text that is not UTF-8 can't go into the file; it is refused before anything is written.
  table.setCell(0, 0, "\xFF\xFE");
  // Refusing before the write matters because the old file is the user's last good state; its
  // bytes are compared next.
  EXPECT_THROW(table.SaveState(name), VarnelError);
  EXPECT_EQ(readFile(name), before);

  // The target directory doesn't exist, so the save fails for a reason unrelated to the cells,
  // although the table still holds the invalid text from above.
  EXPECT_THROW(table.SaveState(dir.file("missing/TL77.tls")), VarnelError);
  // Neither failed save may leave anything behind, such as a partly written file beside the old
  // one.
  EXPECT_EQ(test::directoryEntries(dir.path()), std::set<std::string>{"TL77.tls"});
}

}  // namespace
}  // namespace varnel
