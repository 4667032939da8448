// SPDX-License-Identifier: GPL-3.0-or-later
// The indexed comparisons against the plain definition: every fresh row against every saved
// row, in order, each cell read anew from the tables at every test.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "releases/refresh.h"
#include "releases/release_table.h"
#include "support/popup_record.h"
#include "support/table_cells.h"

namespace varnel {
namespace {

using test::RecordingNotifier;

// Random pairs of fresh and saved tables go through a comparison from releases/refresh.h and
// through a literal nested loop, and both must leave equal saved cells and equal pop-ups in equal
// order. TableGenerator builds both tables of a round from one seed, and Kind ties each comparison
// to its reference loop. The parameterized test then gives each side its own copy of the saved
// table and its own notifier, because a comparison writes into the saved rows while it runs.
const Cell kTrue = std::string(kWatched);

// The fresh release and date go into the saved row, and the fresh row is announced.
void takeAndAnnounce(const ReleaseTable& fresh, std::size_t f, ReleaseTable& saved, std::size_t s,
                     const TableColumns& c, UpdateNotifier& notifier) {
  // assignCell takes a whole Cell, so an absent fresh release or date makes the saved one absent
  // too.
  saved.assignCell(s, c.release, fresh.getCell(f, c.release));
  saved.assignCell(s, c.date, fresh.getCell(f, c.date));
  notifier.showUpdate(fresh.getCell(f, c.name).value_or(""), fresh.getCell(f, c.date).value_or(""),
                      fresh.getCell(f, c.release).value_or(""),
                      fresh.getCell(f, c.link).value_or(""));
}

// There is no break, so one fresh row can update several saved rows of the same name, and a later
// fresh row is tested against the date an earlier one has just written. With one watched saved row
// A dated 1 May and fresh rows A of 2 May and 3 May, both are announced and 3 May stays.
void referencePlatform(const ReleaseTable& fresh, ReleaseTable& saved, UpdateNotifier& notifier) {
  const TableColumns& c = kPlatformColumns;
  for (std::size_t f = 0; f < fresh.rowCount(); ++f) {
    for (std::size_t s = 0; s < saved.rowCount(); ++s) {
      if (fresh.getCell(f, c.name) != saved.getCell(s, c.name)) continue;
      if (fresh.getCell(f, c.date) == saved.getCell(s, c.date)) continue;
      if (saved.getCell(s, c.watch) != kTrue) continue;
      takeAndAnnounce(fresh, f, saved, s, c, notifier);
    }
  }
}

// Rows match on name and quarter together, and a fresh row changes at most one saved row.
void referenceReglament(const ReleaseTable& fresh, ReleaseTable& saved, UpdateNotifier& notifier) {
  const TableColumns& c = kReglamentColumns;
  for (std::size_t f = 0; f < fresh.rowCount(); ++f) {
    for (std::size_t s = 0; s < saved.rowCount(); ++s) {
      if (fresh.getCell(f, c.name) != saved.getCell(s, c.name)) continue;
      if (fresh.getCell(f, c.quarterYear) != saved.getCell(s, c.quarterYear)) continue;
      // An equal date ends the search, even when a later saved row with the same key is watched
      // and has an older date.
      if (fresh.getCell(f, c.date) == saved.getCell(s, c.date)) break;
      // An unwatched row with another date is passed over, so a watched duplicate further down can
      // still be found.
      if (saved.getCell(s, c.watch) != kTrue) continue;
      takeAndAnnounce(fresh, f, saved, s, c, notifier);
      break;
    }
  }
}

using test::cellsOf;

// Few distinct values, so that names, name and quarter pairs and dates repeat often; each
// pool holds an absent cell, an empty text and near-misses (case, a trailing space).
class TableGenerator {
 public:
  explicit TableGenerator(std::uint32_t seed) : random_(seed) {}

  ReleaseTable make(TableLayout layout, bool saved) {
    ReleaseTable table(layout);
    // Gives 0 to 40 rows, so empty tables occur on both sides.
    const std::size_t rows = pick(41);
    const TableColumns& columns = columnsOf(layout);
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t row = table.appendRow();
      for (std::size_t c = 0; c < table.columnCount(); ++c) {
        Cell value;
        if (c == columns.name) {
          value = from(kNames);
        } else if (c == columns.date) {
          value = from(kDates);
        } else if (c == columns.quarterYear) {
          value = from(kQuarters);
        } else if (c == columns.watch) {
          // Fresh rows carry a flag now and then too: it must be ignored.
          value = saved || pick(4) == 0 ? from(kFlags) : Cell{};
        } else {
          value = pick(10) == 0 ? Cell{} : Cell{"v" + std::to_string(pick(1000))};
        }
        // setCell is used for text alone; an absent value leaves the new cell as appendRow made
        // it, which is absent.
        if (value) {
          table.setCell(row, c, *value);
        }
      }
    }
    return table;
  }

 private:
  // Uniform over 0 to n - 1. n must be at least 1, as n - 1 would wrap around for zero.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  Cell from(const std::vector<Cell>& pool) { return pool[pick(pool.size())]; }

  inline static const std::vector<Cell> kNames = {
      Cell{}, "", "Бухгалтерия", "бухгалтерия", "Бухгалтерия ", "Торговля", "Торговля", "Зарплата"};
  inline static const std::vector<Cell> kQuarters = {
      Cell{}, "", "1 кв. 2024", "1 кв. 2024", "1 кв. 2024 ", "2 кв. 2024"};
  inline static const std::vector<Cell> kDates = {
      Cell{}, "", "01.02.2024", "01.02.2024", "15.03.2024", "15.03.2024 ", "20.04.2024"};
  // Repeated entries act as weights: "True" fills 3 of the 8 places, so about three saved rows in
  // eight are watched.
  inline static const std::vector<Cell> kFlags = {Cell{}, "",      "True", "True",
                                                  "True", "False", "true", "True "};
  std::mt19937 random_;
};

using Comparison = void (*)(const ReleaseTable&, ReleaseTable&, UpdateNotifier&);

struct Kind {
  const char* name;
  TableLayout layout;
  Comparison real;
  Comparison reference;
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class RefreshEquivalenceTest : public ::testing::TestWithParam<Kind> {};

TEST_P(RefreshEquivalenceTest, MatchesTheNestedLoopOnRandomTables) {
  constexpr std::uint32_t kSeed = 20240315;
  constexpr int kRounds = 4000;
  const Kind kind = GetParam();
  std::size_t popUps = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Each round has its own seed, 20240315 to 20244314, so a failing round can be rebuilt alone
    // from the seed in the trace.
    const std::uint32_t seed = kSeed + static_cast<std::uint32_t>(round);
    SCOPED_TRACE("seed " + std::to_string(seed));
    TableGenerator generator(seed);
    // Both tables draw from one random sequence, so swapping these two calls would change the
    // tables a given seed stands for.
    const ReleaseTable fresh = generator.make(kind.layout, false);
    const ReleaseTable saved = generator.make(kind.layout, true);

    ReleaseTable expected = saved;
    RecordingNotifier expectedPopUps;
    kind.reference(fresh, expected, expectedPopUps);

    ReleaseTable actual = saved;
    RecordingNotifier actualPopUps;
    kind.real(fresh, actual, actualPopUps);

    ASSERT_EQ(cellsOf(actual), cellsOf(expected));
    ASSERT_EQ(actualPopUps.shown, expectedPopUps.shown);
    // Counted over all rounds; the check after the loop needs more than one pop-up per round on
    // average.
    popUps += expectedPopUps.shown.size();
  }
  // The generator must reach the interesting paths, not only empty matches.
  EXPECT_GT(popUps, static_cast<std::size_t>(kRounds));
}

INSTANTIATE_TEST_SUITE_P(
    BothKinds, RefreshEquivalenceTest,
    ::testing::Values(Kind{"Platform", TableLayout::Platform, &comparePlatform, &referencePlatform},
                      Kind{"Reglament", TableLayout::Reglament, &compareReglament,
                           &referenceReglament}),
    [](const ::testing::TestParamInfo<Kind>& info) { return info.param.name; });

}  // namespace
}  // namespace varnel
