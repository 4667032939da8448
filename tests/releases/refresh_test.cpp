// SPDX-License-Identifier: GPL-3.0-or-later
// Whole refreshes: pages served by a real HTTP server, state files in a fresh directory.
#include "releases/refresh.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "infra/varnel_error.h"
#include "page/html_parser.h"
#include "releases/release_table.h"
#include "support/fail_fs.h"
#include "support/http_server.h"
#include "support/popup_record.h"
#include "support/release_page.h"
#include "support/table_cells.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::CurrentDirectory;
using test::readFile;
using test::TempDir;
using test::TestHttpServer;
using test::writeFile;

using test::PageItems;
using test::PlatformItem;
using test::ReglamentItem;

using test::readerRow;

// Release and date sit in the same columns in both kinds of table.
constexpr std::size_t kRelease = kPlatformColumns.release;
constexpr std::size_t kDate = kPlatformColumns.date;

using test::cellsOf;

using test::PopUp;
using test::RecordingNotifier;

const std::string kPath = "/table_renew/index.php";

// Pages of a small release list; later pages change single rows of it.
const PlatformItem kBuh77{"12.03.2024", "Бухгалтерский учет", "7.70.560",
                          "http://v8.1c.ru/upd/buh77.htm"};
// The page gives no link here; in the tables and in a pop-up that shows as a single space.
const PlatformItem kTrade77{"01.02.2024", "Торговля и склад", "7.70.980", std::nullopt};
const PlatformItem kSalary77{"20.01.2024", "Зарплата и кадры", "7.70.410",
                             "http://v8.1c.ru/upd/zik77.htm"};
const ReglamentItem kRegA{"05.04.2024", "1 кв. 2024", "Отчетность 7.7", "7.70.155",
                          "http://v8.1c.ru/upd/rep77.htm"};
const ReglamentItem kRegB{"06.04.2024", "1 кв. 2024", "Отчетность 8", "1.1.40",
                          "http://v8.1c.ru/upd/rep8.htm"};
const PlatformItem kBuh81{"14.03.2024", "Бухгалтерия предприятия", "1.6.20",
                          "http://v8.1c.ru/upd/bp81.htm"};
const PlatformItem kTrade81{"15.03.2024", "Управление торговлей", "10.3.5",
                            "http://v8.1c.ru/upd/ut81.htm"};

// The lists stand in page order: 7.7, reporting, 8.1. A new copy is returned each time, so a test
// can change rows without touching the next one's page.
PageItems basePage() { return {{kBuh77, kTrade77, kSalary77}, {kRegA, kRegB}, {kBuh81, kTrade81}}; }

// Fixture that joins a local HTTP server, a temporary current directory for the state files, one
// set of tables and a notifier that records pop-ups. A typical test runs a first refresh, ticks
// and saves rows, restarts with empty tables, serves a changed page and refreshes again, so flags
// and dates have to come back from the files.
class RefreshTest : public ::testing::Test {
 protected:
  RefreshTest() { serve(basePage()); }

  void serve(const PageItems& page) { server.setResponse(200, test::releasePageBytes(page)); }

  // The callbacks point into the fixture, so the environment must not outlive it. Tests call this
  // anew for each refresh, yet all the environments share the same counters, notifier and error
  // list.
  RefreshEnvironment environment() {
    RefreshEnvironment env;
    env.makeParser = [this] {
      ++parsersMade;
      // A parser made while the notifier is inside a pop-up means that a refresh was started
      // within a running one.
      if (notifier.depth > 0) {
        ++parsersMadeDuringFade;
      }
      DownloadLimits limits;
      limits.connectTimeoutSeconds = 5;
      limits.lowSpeedTimeSeconds = 5;
      return std::make_unique<THTMLParser>(server.url(kPath), limits);
    };
    env.fileExists = [](const std::string& name) { return fs::exists(name); };
    env.notifier = &notifier;
    env.onError = [this](const std::exception& error) {
      errors.push_back(error.what());
      // The fixture's hook is looked up when an error arrives, so a test may set it after the
      // Refresher has been built. The message is stored first, which means the hook already finds
      // it in errors.
      if (onError) {
        onError();
      }
    };
    return env;
  }

  // Calls runRefresh directly, so a failure reaches the test as an exception; tests of the error
  // handler go through a Refresher instead.
  void refresh() { runRefresh(*tables, environment()); }

  // A new start of the program: the tables begin empty again.
  void restart() { tables = std::make_unique<ReleaseTables>(); }

  // The user ticks rows and closes the program, which saves the tables.
  void watchAndSave(ReleaseTable& table, const std::vector<std::size_t>& rows) {
    // The flag's column depends on the layout: 3 in a platform table, 4 in a reporting table,
    // where the quarter comes before it.
    for (std::size_t r : rows) {
      table.setCell(r, columnsOf(table.layout()).watch, std::string(kWatched));
    }
    // The whole set of tables is handed over, not just the one that was ticked.
    saveVisibleTables(*tables, environment().fileExists);
  }

  // A first run on the base page, TL77 row 0 and reporting row 1 watched, then a restart.
  void setUpWatched() {
    // The first refresh has to come before the ticks, since it fills the rows that are ticked and
    // creates the state files. After the restart the flags exist on disk alone.
    refresh();
    watchAndSave(tables->TL77, {0});
    watchAndSave(tables->TLReglament, {1});
    restart();
  }

  // Sets the file's time back by 24 hours. agedFile asks for more than one hour, so a file written
  // during the test is clearly told from an untouched one whatever the resolution of file times.
  static void ageFile(const std::string& name) {
    fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::hours(24));
  }
  static bool agedFile(const std::string& name) {
    return fs::last_write_time(name) < fs::file_time_type::clock::now() - std::chrono::hours(1);
  }

  TempDir dir;
  // State files are opened by bare name, so the current directory decides where they land.
  // Declared after dir because it is built from dir's path; it is also destroyed before dir.
  CurrentDirectory cwd{dir.path()};
  TestHttpServer server;
  // restart() replaces the object, so references taken from *tables before it are invalid
  // afterwards. The tests build each Refresher after their restart for that reason.
  std::unique_ptr<ReleaseTables> tables = std::make_unique<ReleaseTables>();
  RecordingNotifier notifier;
  int parsersMade = 0;
  int parsersMadeDuringFade = 0;
  std::vector<std::string> errors;
  std::function<void()> onError;
};

TEST_F(RefreshTest, FirstRunFillsTheVisibleTablesStraightFromThePage) {
  PageItems page = basePage();
  page.t81 = {kBuh81};
  serve(page);

  refresh();

  // A first run sends two requests and a later refresh one, hence 2 here and 3 after the second
  // refresh below.
  EXPECT_EQ(server.requestCount(), 2u);
  EXPECT_TRUE(notifier.shown.empty());
  EXPECT_EQ(cellsOf(tables->TL77),
            (std::vector<std::vector<Cell>>{readerRow(kBuh77), readerRow(kTrade77),
                                            readerRow(kSalary77)}));
  EXPECT_EQ(cellsOf(tables->TLReglament),
            (std::vector<std::vector<Cell>>{readerRow(kRegA), readerRow(kRegB)}));
  EXPECT_EQ(cellsOf(tables->TL81), (std::vector<std::vector<Cell>>{readerRow(kBuh81)}));
  // The scratch table for fresh rows is filled by a first run as well.
  EXPECT_EQ(cellsOf(tables->tl77TEMP), cellsOf(tables->TL77));

  EXPECT_TRUE(fs::exists("TL77.tls"));
  EXPECT_TRUE(fs::exists("TLReglament.tls"));
  EXPECT_FALSE(fs::exists("TL81.tls")) << "a table of one row is never written";

  // Later refreshes leave the 8.1 table alone: no file to load it from.
  page.t81 = {{"01.04.2024", kBuh81.name, "1.6.21", kBuh81.link}};
  serve(page);
  // The row is watched and the page has a newer date, so only the missing file can explain why
  // nothing is announced.
  tables->TL81.setCell(0, kPlatformColumns.watch, std::string(kWatched));
  refresh();
  EXPECT_EQ(server.requestCount(), 3u);
  EXPECT_TRUE(notifier.shown.empty());
  EXPECT_EQ(cellsOf(tables->TL81).at(0).at(kDate), Cell{kBuh81.date});
  EXPECT_FALSE(fs::exists("TL81.tls"));
}

TEST_F(RefreshTest, FirstRunWithAFailedDownloadSavesNothingAndRepeats) {
  // The error response carries a complete page, which shows that the status decides and not the
  // body.
  server.setResponse(500, test::releasePageBytes(basePage()));
  refresh();
  // With no state file written, this refresh is a first run again and sends two more requests: 2 +
  // 2 = 4.
  refresh();
  EXPECT_EQ(server.requestCount(), 4u);
  EXPECT_EQ(tables->TL77.rowCount(), 0u);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(RefreshTest, WatchedChangesAreAnnouncedOnceInTableOrder) {
  refresh();
  watchAndSave(tables->TL77, {1});
  watchAndSave(tables->TL81, {0});
  watchAndSave(tables->TLReglament, {0});
  restart();

  // The new link differs from the saved one, so the checks below can tell which of the two a
  // pop-up shows and which the table keeps.
  const PlatformItem trade77{"02.04.2024", kTrade77.name, "7.70.981",
                             "http://v8.1c.ru/upd/trade77.htm"};
  const PlatformItem buh81{"03.04.2024", kBuh81.name, "1.6.21", std::nullopt};
  const ReglamentItem regA{"04.04.2024", kRegA.quarter, kRegA.name, "7.70.156",
                           "http://v8.1c.ru/upd/rep77-156.htm"};
  serve({{kBuh77, trade77, kSalary77}, {regA, kRegB}, {buh81, kTrade81}});

  refresh();

  // Pop-ups come in the order 7.7, 8.1, reporting, although the page lists reporting before 8.1.
  EXPECT_EQ(notifier.shown, (std::vector<PopUp>{
                                {trade77.name, trade77.date, trade77.release, *trade77.link},
                                {buh81.name, buh81.date, buh81.release, " "},
                                {regA.name, regA.date, regA.release, *regA.link},
                            }));
  // Release and date are copied, the user's flag and the saved link stay.
  EXPECT_EQ(cellsOf(tables->TL77).at(1),
            (std::vector<Cell>{kTrade77.name, trade77.release, trade77.date, "True", " "}));
  EXPECT_EQ(
      cellsOf(tables->TLReglament).at(0),
      (std::vector<Cell>{kRegA.name, regA.release, regA.date, kRegA.quarter, "True", *kRegA.link}));
  EXPECT_EQ(cellsOf(tables->TL81).at(0),
            (std::vector<Cell>{kBuh81.name, buh81.release, buh81.date, "True", *kBuh81.link}));

  // The state files carry the change: after a restart the same page shows nothing new.
  ReleaseTable reloaded(TableLayout::Platform);
  // Reads the file into a separate table, so the check doesn't rest on what is in memory.
  reloaded.LoadState("TL77.tls");
  EXPECT_EQ(cellsOf(reloaded), cellsOf(tables->TL77));
  restart();
  refresh();
  // restart() leaves the notifier alone, so the count of 3 still comes from the first refresh; a
  // repeated announcement would raise it.
  EXPECT_EQ(notifier.shown.size(), 3u);
}

TEST_F(RefreshTest, UnwatchedChangesAndReleaseOnlyChangesAreNeitherAnnouncedNorCopied) {
  setUpWatched();
  const std::string savedBefore = readFile("TL77.tls");
  const std::string reglamentBefore = readFile("TLReglament.tls");
  // Row 0 is watched but only its release moved; rows 1 and 2 are not watched.
  serve({{{kBuh77.date, kBuh77.name, "7.70.561", kBuh77.link},
          {"02.04.2024", kTrade77.name, "7.70.981", kTrade77.link},
          {"03.04.2024", kSalary77.name, "7.70.411", kSalary77.link}},
         {{"07.04.2024", kRegA.quarter, kRegA.name, "7.70.156", kRegA.link},
          {kRegB.date, kRegB.quarter, kRegB.name, "1.1.41", kRegB.link}},
         {kBuh81, kTrade81}});

  refresh();

  EXPECT_TRUE(notifier.shown.empty());
  EXPECT_EQ(readFile("TL77.tls"), savedBefore);
  EXPECT_EQ(readFile("TLReglament.tls"), reglamentBefore);
  // The unwatched row keeps 01.02.2024 although the page says 02.04.2024, so the difference
  // remains to be found if the row is watched later.
  EXPECT_EQ(tables->TL77.getCell(1, kDate), Cell{kTrade77.date});
}

TEST_F(RefreshTest, DuplicateSavedRowsFollowEachComparisonsRule) {
  // The saved tables list one product twice: the first row with the page's date, the second
  // watched with an older one.
  const PlatformItem older77{"01.01.2024", kBuh77.name, "7.70.500", kBuh77.link};
  const ReglamentItem olderReg{"01.01.2024", kRegA.quarter, kRegA.name, "7.70.150", kRegA.link};
  // A first run takes the page's rows as they are, duplicates included, and that is how the
  // doubled rows get into the saved tables.
  serve({{kBuh77, older77, kTrade77}, {kRegA, olderReg}, {kBuh81, kTrade81}});
  refresh();
  watchAndSave(tables->TL77, {1});
  watchAndSave(tables->TLReglament, {1});
  restart();

  serve({{kBuh77, kTrade77}, {kRegA}, {kBuh81, kTrade81}});
  refresh();

  // 7.7 goes on to the second row; reporting ends its search at the first.
  EXPECT_EQ(notifier.shown,
            (std::vector<PopUp>{{kBuh77.name, kBuh77.date, kBuh77.release, *kBuh77.link}}));
  // Row 0 has the page's date and is passed over; row 1 goes from 01.01.2024 to 12.03.2024. In the
  // reporting table the equal date in row 0 stops the search, so row 1 keeps its old date.
  EXPECT_EQ(tables->TL77.getCell(1, kDate), Cell{kBuh77.date});
  EXPECT_EQ(tables->TLReglament.getCell(1, kDate), Cell{olderReg.date});
}

TEST_F(RefreshTest, AWatchedProductListedTwiceInTheSavedTableGivesTwoPopUps) {
  serve({{kBuh77, kBuh77, kTrade77}, {kRegA, kRegB}, {kBuh81, kTrade81}});
  refresh();
  // Both copies are watched, so the single new page row matches twice and updates each of them.
  watchAndSave(tables->TL77, {0, 1});
  restart();

  const PlatformItem newer{"10.04.2024", kBuh77.name, "7.70.570", kBuh77.link};
  serve({{newer, kTrade77}, {kRegA, kRegB}, {kBuh81, kTrade81}});
  refresh();

  EXPECT_EQ(notifier.shown.size(), 2u);
  EXPECT_EQ(tables->TL77.getCell(0, kDate), Cell{newer.date});
  EXPECT_EQ(tables->TL77.getCell(1, kDate), Cell{newer.date});
}

TEST_F(RefreshTest, AProductListedTwiceOnThePageIsAnnouncedTwiceAtEveryRefresh) {
  setUpWatched();
  const PlatformItem first{"10.04.2024", kBuh77.name, "7.70.570", kBuh77.link};
  const PlatformItem second{"11.04.2024", kBuh77.name, "7.70.571", kBuh77.link};
  serve({{first, kTrade77, second}, {kRegA, kRegB}, {kBuh81, kTrade81}});

  // In round 1 the saved date goes from 12.03.2024 to 10.04.2024 and then to 11.04.2024, with a
  // pop-up for each step. Round 2 starts from 11.04.2024, which differs from the first page row,
  // so the same two steps repeat.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    notifier.shown.clear();
    refresh();
    EXPECT_EQ(notifier.shown,
              (std::vector<PopUp>{{first.name, first.date, first.release, *first.link},
                                  {second.name, second.date, second.release, *second.link}}));
    EXPECT_EQ(tables->TL77.getCell(0, kRelease), Cell{second.release});
    EXPECT_EQ(tables->TL77.getCell(0, kDate), Cell{second.date});
  }
}

TEST_F(RefreshTest, KeysMatchExactly) {
  refresh();
  // Saved names that differ from the page's by case or a trailing space, and a reporting row
  // whose quarter/year differs: none of them is the page's product.
  tables->TL77.setCell(0, kPlatformColumns.name, "бухгалтерский учет");
  tables->TL77.setCell(1, kPlatformColumns.name, kTrade77.name + " ");
  tables->TLReglament.setCell(0, kReglamentColumns.quarterYear, "2 кв. 2024");
  // The altered rows are watched and the page below gives their products new dates, so a
  // comparison that ignored case, blanks or the quarter would announce them.
  watchAndSave(tables->TL77, {0, 1});
  watchAndSave(tables->TLReglament, {0});
  restart();

  serve({{{"02.04.2024", kBuh77.name, "7.70.561", kBuh77.link},
          {"02.04.2024", kTrade77.name, "7.70.981", kTrade77.link},
          kSalary77},
         {{"02.04.2024", kRegA.quarter, kRegA.name, "7.70.156", kRegA.link}, kRegB},
         {kBuh81, kTrade81}});
  refresh();

  EXPECT_TRUE(notifier.shown.empty());
  EXPECT_EQ(tables->TL77.getCell(0, kDate), Cell{kBuh77.date});
  EXPECT_EQ(tables->TL77.getCell(1, kDate), Cell{kTrade77.date});
  // Page rows without a saved partner are not added to the saved table.
  EXPECT_EQ(tables->TLReglament.rowCount(), 2u);
  EXPECT_EQ(tables->TLReglament.getCell(0, kDate), Cell{kRegA.date});
}

TEST_F(RefreshTest, AFailedDownloadLaterComparesTheLastFreshRowsAgainAndSavesAsBefore) {
  setUpWatched();
  // The restart emptied the scratch tables, so a good download is needed first to give the failing
  // one earlier rows to fall back on.
  refresh();
  const auto fresh77 = cellsOf(tables->tl77TEMP);
  const std::string saved77 = readFile("TL77.tls");
  const std::string savedReglament = readFile("TLReglament.tls");
  ageFile("TL77.tls");

  // Row 0 is watched, so this new date would cause a pop-up if the body of the failed response
  // were used.
  PageItems changed = basePage();
  changed.t77[0].date = "10.04.2024";
  server.setResponse(500, test::releasePageBytes(changed));
  // A tick made since the last save is undone by the reload.
  tables->TL77.setCell(2, kPlatformColumns.watch, std::string(kWatched));
  refresh();

  EXPECT_TRUE(notifier.shown.empty());
  // The rows of the last good download are still in place. They agree with the saved dates, so
  // comparing them again announces nothing.
  EXPECT_EQ(cellsOf(tables->tl77TEMP), fresh77);
  EXPECT_EQ(tables->TL77.getCell(2, kPlatformColumns.watch), Cell{});
  EXPECT_FALSE(agedFile("TL77.tls")) << "saved again";
  EXPECT_EQ(readFile("TL77.tls"), saved77);
  EXPECT_EQ(readFile("TLReglament.tls"), savedReglament);
}

// One case per state file. laterScratch is a scratch table that must still be empty when the
// refresh stops at that file, or null for the last step, which has none after it.
struct DamagedFile {
  const char* fileName;
  // A scratch table filled only after that file's step.
  ReleaseTable ReleaseTables::*laterScratch;
};

class RefreshDamagedStateTest : public RefreshTest,
                                public ::testing::WithParamInterface<DamagedFile> {};

// The refresh works through 7.7, 8.1 and reporting in turn. A damaged file stops it at its own
// step, before any table is saved, and the next request meets the same file again.
TEST_P(RefreshDamagedStateTest, EndsEveryRefreshAtItsStepAndLeavesTheFileAlone) {
  refresh();
  watchAndSave(tables->TL77, {0});
  restart();
  const std::string damaged = "{\"format\": \"something else\"";
  writeFile(GetParam().fileName, damaged);
  // All three files are aged, the damaged one included, so a save of any of them would show in its
  // time.
  for (const char* name : {"TL77.tls", "TL81.tls", "TLReglament.tls"}) {
    ageFile(name);
  }
  PageItems changed = basePage();
  changed.t77[0].date = "10.04.2024";
  serve(changed);

  Refresher refresher(*tables, environment());
  refresher.request();
  refresher.request();

  // One error for each request: the first failure leaves the Refresher idle, so the second request
  // really runs.
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_FALSE(refresher.running());
  EXPECT_EQ(readFile(GetParam().fileName), damaged);
  for (const char* name : {"TL77.tls", "TL81.tls", "TLReglament.tls"}) {
    EXPECT_TRUE(agedFile(name)) << name << " must not be saved";
  }
  if (GetParam().laterScratch != nullptr) {
    EXPECT_EQ(((*tables).*GetParam().laterScratch).rowCount(), 0u);
  }
  // With TL77.tls damaged the failure comes at the first step, so this count applies to the other
  // two cases. There the unsaved date is loaded as 12.03.2024 again and differs from 10.04.2024 a
  // second time.
  if (std::string(GetParam().fileName) != "TL77.tls") {
    // The 7.7 change was found in memory at each refresh but never reached its file.
    EXPECT_EQ(notifier.shown.size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(EachStateFile, RefreshDamagedStateTest,
                         ::testing::Values(DamagedFile{"TL77.tls", &ReleaseTables::TL81TEMP},
                                           DamagedFile{"TL81.tls", &ReleaseTables::TLReglamentTEMP},
                                           DamagedFile{"TLReglament.tls", nullptr}));

TEST_F(RefreshTest, AStateFileThatCannotBeWrittenEndsTheRefreshAtItsSave) {
  // A reporting table much larger than the others, so that a size limit stops its file alone.
  PageItems page = basePage();
  // Sixty more rows make the reporting file several times the size of the 7.7 file.
  for (int i = 0; i < 60; ++i) {
    page.reglament.push_back({"01.03.2024", "4 кв. 2023", "Отчетность, пакет " + std::to_string(i),
                              "1.0." + std::to_string(i), "http://v8.1c.ru/upd/rep.htm"});
  }
  serve(page);
  refresh();
  const std::string reglamentBefore = readFile("TLReglament.tls");
  const auto small = fs::file_size("TL77.tls");
  const auto large = fs::file_size("TLReglament.tls");
  // Makes the limit below fall between the two sizes. With 500 and 9000 bytes it would be 4750,
  // which the first file fits and the second doesn't.
  ASSERT_LT(small * 2, large);
  for (const char* name : {"TL77.tls", "TL81.tls", "TLReglament.tls"}) {
    ageFile(name);
  }

  bool failed = false;
  {
    // The limit lasts to the end of this block, so the file checks after it run without it.
    test::FileSizeLimit limit((small + large) / 2);
    try {
      refresh();
    } catch (const VarnelError&) {
      failed = true;
    }
  }

  EXPECT_TRUE(failed);
  EXPECT_FALSE(agedFile("TL77.tls")) << "saved before the failing file";
  EXPECT_EQ(readFile("TLReglament.tls"), reglamentBefore);
  // Saving goes 7.7, reporting, 8.1, unlike the comparisons, so a failure at the reporting file
  // leaves the 8.1 file unwritten.
  EXPECT_TRUE(agedFile("TL81.tls")) << "not reached";
}

TEST_F(RefreshTest, AMissingPlatformStateFileIsNeitherLoadedNorComparedNorSaved) {
  refresh();
  // Both rows are watched before the file is removed, so the silence checked below can't come from
  // missing flags.
  watchAndSave(tables->TL81, {0, 1});
  fs::remove("TL81.tls");
  restart();
  PageItems changed = basePage();
  changed.t81[0].date = "10.04.2024";
  serve(changed);

  refresh();

  EXPECT_TRUE(notifier.shown.empty());
  EXPECT_EQ(tables->TL81.rowCount(), 0u);
  // The page's 8.1 rows still reach the scratch table; just the saved side is left out.
  EXPECT_EQ(tables->TL81TEMP.rowCount(), 2u);
  EXPECT_FALSE(fs::exists("TL81.tls"));
}

TEST_F(RefreshTest, RequestsDuringAFadeRunExactlyOneMoreRefreshAfterIt) {
  // One request and three requests must give the same result, as those made during a run are
  // merged into one.
  for (int requests : {1, 3}) {
    SCOPED_TRACE(requests);
    // Each pass has to begin as a first run, so the previous pass's files go; remove_all accepts a
    // file that isn't there.
    fs::remove_all(dir.path() / "TL77.tls");
    fs::remove_all(dir.path() / "TLReglament.tls");
    fs::remove_all(dir.path() / "TL81.tls");
    restart();
    serve(basePage());
    setUpWatched();
    PageItems changed = basePage();
    changed.t77[0].date = "10.04.2024";
    serve(changed);

    notifier.shown.clear();
    // setUpWatched ran a refresh of its own, which made a parser that must not be counted.
    parsersMade = 0;
    Refresher refresher(*tables, environment());
    bool sawRunning = false;
    bool clicked = false;
    notifier.duringFade = [&] {
      // Requests are made in the first fade alone, so a further pop-up could not keep asking for
      // refreshes.
      if (clicked) {
        return;
      }
      clicked = true;
      sawRunning = refresher.running();
      for (int i = 0; i < requests; ++i) {
        refresher.request();
      }
    };
    refresher.request();

    EXPECT_TRUE(sawRunning);
    EXPECT_EQ(parsersMade, 2) << "the deferred refresh runs once, after the first";
    EXPECT_EQ(parsersMadeDuringFade, 0) << "never inside the running one";
    // The first refresh has already stored 10.04.2024, so the deferred one finds equal dates and
    // shows nothing.
    EXPECT_EQ(notifier.shown.size(), 1u);
    EXPECT_FALSE(refresher.running());
    EXPECT_TRUE(errors.empty());
  }
}

TEST_F(RefreshTest, ARequestWhileTheErrorHandlerRunsIsServedAfterIt) {
  refresh();
  // The file stays damaged, so every refresh in this test ends in the error handler.
  writeFile("TL81.tls", "damaged");
  Refresher refresher(*tables, environment());
  bool sawRunning = false;
  bool clicked = false;
  onError = [&] {
    if (clicked) {
      return;
    }
    clicked = true;
    sawRunning = refresher.running();
    refresher.request();
  };

  refresher.request();

  EXPECT_TRUE(sawRunning);
  // One error from the first refresh and one from the refresh requested inside the handler. That
  // second error finds clicked set and asks for nothing more.
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_FALSE(refresher.running());
  refresher.request();
  EXPECT_EQ(errors.size(), 3u);
}

TEST_F(RefreshTest, AnErrorWithoutAHandlerLeavesTheRefresherIdle) {
  refresh();
  writeFile("TL77.tls", "damaged");
  RefreshEnvironment env = environment();
  // Without a handler the exception leaves request() itself.
  env.onError = nullptr;
  Refresher refresher(*tables, env);
  EXPECT_THROW(refresher.request(), VarnelError);
  EXPECT_FALSE(refresher.running());
  // A second throw shows that the request was run; had the Refresher still counted itself as
  // running, it would have been put off without an error.
  EXPECT_THROW(refresher.request(), VarnelError);
}

}  // namespace
}  // namespace varnel
