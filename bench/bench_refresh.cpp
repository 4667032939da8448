// SPDX-License-Identifier: GPL-3.0-or-later
// Change detection of a refresh on large tables: the time per row must not grow with size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "releases/refresh.h"
#include "releases/release_table.h"

namespace varnel {
namespace {

class CountingNotifier : public UpdateNotifier {
 public:
  void showUpdate(const std::string&, const std::string&, const std::string&,
                  const std::string&) override {
    ++count;
  }
  std::size_t count = 0;
};

// Distinct product names with one in twenty listed twice, in page order; each saved row is
// watched with a chance of one in ten.
struct Tables {
  ReleaseTable saved;
  // Two pages whose dates differ everywhere, compared in turns so that every pass finds
  // the watched rows changed.
  ReleaseTable freshA;
  ReleaseTable freshB;
};

Tables makeTables(TableLayout layout, std::size_t rows, bool shuffled) {
  const TableColumns& columns = columnsOf(layout);
  std::mt19937 random(7);
  std::vector<std::size_t> products;
  for (std::size_t i = 0; products.size() < rows; ++i) {
    products.push_back(i);
    if (i % 20 == 0 && products.size() < rows) {
      products.push_back(i);
    }
  }
  Tables t{ReleaseTable(layout), ReleaseTable(layout), ReleaseTable(layout)};
  auto fill = [&](ReleaseTable& table, const std::vector<std::size_t>& order,
                  const std::string& date, bool saved) {
    for (std::size_t p : order) {
      const std::size_t r = table.appendRow();
      table.setCell(r, columns.name,
                    "Конфигурация \"Бухгалтерский учет\", редакция " + std::to_string(p));
      table.setCell(r, columns.release, "7.70." + std::to_string(p % 1000));
      table.setCell(r, columns.date, date);
      if (columns.quarterYear != kNoColumn) {
        table.setCell(r, columns.quarterYear, std::to_string(1 + p % 4) + " кв. 2024");
      }
      if (saved && random() % 10 == 0) {
        table.setCell(r, columns.watch, std::string(kWatched));
      }
      table.setCell(r, columns.link, "http://v8.1c.ru/upd/" + std::to_string(p) + ".htm");
    }
  };
  fill(t.saved, products, "01.01.2024", true);
  // A saved table filled from the page lists the products in the page's order; a shuffled
  // page is the worst case for the memory caches.
  if (shuffled) {
    std::shuffle(products.begin(), products.end(), random);
  }
  fill(t.freshA, products, "12.03.2024", false);
  fill(t.freshB, products, "13.03.2024", false);
  return t;
}

template <TableLayout layout>
void BM_Compare(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  Tables t = makeTables(layout, rows, state.range(1) != 0);
  CountingNotifier notifier;
  bool turn = false;
  for (auto _ : state) {
    const ReleaseTable& fresh = turn ? t.freshB : t.freshA;
    turn = !turn;
    if constexpr (layout == TableLayout::Platform) {
      comparePlatform(fresh, t.saved, notifier);
    } else {
      compareReglament(fresh, t.saved, notifier);
    }
    benchmark::DoNotOptimize(notifier.count);
  }
  const auto processed = static_cast<std::int64_t>(state.iterations() * rows);
  state.SetItemsProcessed(processed);
  state.counters["time_per_row"] = benchmark::Counter(
      static_cast<double>(processed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["popups_per_pass"] =
      static_cast<double>(notifier.count) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_Compare<TableLayout::Platform>)
    ->Name("ComparePlatform")
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"rows", "shuffled"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compare<TableLayout::Reglament>)
    ->Name("CompareReglament")
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"rows", "shuffled"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel
