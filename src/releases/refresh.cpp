// SPDX-License-Identifier: GPL-3.0-or-later
#include "releases/refresh.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

#include "infra/varnel_error.h"

namespace varnel {

namespace {

// Name, release and date sit in the same columns in both kinds of table.
static_assert(kPlatformColumns.name == kReglamentColumns.name &&
              kPlatformColumns.release == kReglamentColumns.release &&
              kPlatformColumns.date == kReglamentColumns.date);
constexpr std::size_t kName = kPlatformColumns.name;
constexpr std::size_t kRelease = kPlatformColumns.release;
constexpr std::size_t kDate = kPlatformColumns.date;

const Cell kAbsent;
const std::string kEmpty;

bool watched(const Cell& flag) { return flag == kWatched; }

const std::string& textOf(const Cell& cell) { return cell ? *cell : kEmpty; }

std::size_t hashCell(const Cell& cell) {
  // An absent cell gets a value of its own, so that it does not collide with the empty text.
  return cell ? std::hash<std::string>{}(*cell) : std::size_t{0x9e3779b97f4a7c15ull};
}

// Saved rows grouped by match key, each group chained in table order, so that a fresh row
// visits exactly the saved rows a full scan would stop at, in the same order, at linear total
// cost. Absent and empty keys stay apart, as under cell equality. The key columns are never
// written by a comparison, so the grouping holds for its whole run; the dates, which do
// change, are read from the table at every test. The index refers to rows by position only.
class SavedIndex {
 public:
  SavedIndex(const ReleaseTable& saved, std::size_t firstColumn,
             std::optional<std::size_t> secondColumn)
      : saved_(saved), firstColumn_(firstColumn), secondColumn_(secondColumn) {
    const std::size_t rows = saved.rowCount();
    if (rows >= kFree) {
      throw VarnelError("refresh", "a table too large to compare");
    }
    std::size_t capacity = 16;
    while (capacity < rows * 2) {
      capacity *= 2;
    }
    mask_ = capacity - 1;
    slots_.assign(capacity, Slot{0, kFree});
    next_.assign(rows, kFree);
    std::vector<std::uint32_t> hashes(rows);
    for (std::size_t s = 0; s < rows; ++s) {
      hashes[s] = hashKey(saved.getCell(s, firstColumn_), secondOf(s));
    }
    // From the last row up, each row goes in front of its group: the chains end up in table
    // order. The slot a few rows ahead is fetched early, since slots are met at random.
    for (std::size_t s = rows; s-- > 0;) {
      if (s >= kLookAhead) {
        __builtin_prefetch(&slots_[hashes[s - kLookAhead] & mask_]);
      }
      Slot& slot = slots_[slotOf(hashes[s], saved.getCell(s, firstColumn_), secondOf(s))];
      slot.hash = hashes[s];
      next_[s] = slot.head;
      slot.head = static_cast<std::uint32_t>(s);
    }
  }

  // Walks the fresh rows in order, calling visit(f, s) for each saved row s with f's key in
  // table order until visit returns false.
  template <class Visit>
  void forEachMatch(const ReleaseTable& fresh, Visit visit) const {
    const std::size_t rows = fresh.rowCount();
    std::vector<std::uint32_t> hashes(rows);
    for (std::size_t f = 0; f < rows; ++f) {
      hashes[f] = hashKey(fresh.getCell(f, firstColumn_), secondOf(fresh, f));
    }
    for (std::size_t f = 0; f < rows; ++f) {
      if (f + kLookAhead < rows) {
        __builtin_prefetch(&slots_[hashes[f + kLookAhead] & mask_]);
      }
      const Cell& first = fresh.getCell(f, firstColumn_);
      const Cell& second = secondOf(fresh, f);
      for (std::uint32_t s = slots_[slotOf(hashes[f], first, second)].head; s != kFree;
           s = next_[s]) {
        if (!visit(f, static_cast<std::size_t>(s))) {
          break;
        }
      }
    }
  }

 private:
  static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
  static constexpr std::size_t kLookAhead = 8;

  struct Slot {
    std::uint32_t hash;
    std::uint32_t head;  // kFree while the slot is free
  };

  static std::uint32_t hashKey(const Cell& first, const Cell& second) {
    const std::size_t h = hashCell(first);
    return static_cast<std::uint32_t>(
        h ^ (hashCell(second) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)));
  }

  const Cell& secondOf(std::size_t s) const { return secondOf(saved_, s); }
  const Cell& secondOf(const ReleaseTable& table, std::size_t row) const {
    return secondColumn_ ? table.getCell(row, *secondColumn_) : kAbsent;
  }

  // The slot of the key, or the free slot where it belongs. At most half the slots are used,
  // so the probe ends.
  std::size_t slotOf(std::uint32_t hash, const Cell& first, const Cell& second) const {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.head == kFree ||
          (slot.hash == hash && saved_.getCell(slot.head, firstColumn_) == first &&
           secondOf(slot.head) == second)) {
        return i;
      }
    }
  }

  const ReleaseTable& saved_;
  std::size_t firstColumn_;
  std::optional<std::size_t> secondColumn_;
  std::size_t mask_ = 0;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> next_;
};

void announce(const ReleaseTable& fresh, std::size_t f, std::size_t linkColumn,
              UpdateNotifier& notifier) {
  notifier.showUpdate(textOf(fresh.getCell(f, kName)), textOf(fresh.getCell(f, kDate)),
                      textOf(fresh.getCell(f, kRelease)), textOf(fresh.getCell(f, linkColumn)));
}

void copyRelease(const ReleaseTable& fresh, std::size_t f, ReleaseTable& saved, std::size_t s) {
  saved.assignCell(s, kRelease, fresh.getCell(f, kRelease));
  saved.assignCell(s, kDate, fresh.getCell(f, kDate));
}

}  // namespace

void comparePlatform(const ReleaseTable& fresh, ReleaseTable& saved, UpdateNotifier& notifier) {
  const SavedIndex index(saved, kName, std::nullopt);
  index.forEachMatch(fresh, [&](std::size_t f, std::size_t s) {
    if (fresh.getCell(f, kDate) != saved.getCell(s, kDate) &&
        watched(saved.getCell(s, kPlatformColumns.watch))) {
      copyRelease(fresh, f, saved, s);
      announce(fresh, f, kPlatformColumns.link, notifier);
    }
    // Every saved row with the name is tested.
    return true;
  });
}

void compareReglament(const ReleaseTable& fresh, ReleaseTable& saved, UpdateNotifier& notifier) {
  const SavedIndex index(saved, kName, kReglamentColumns.quarterYear);
  index.forEachMatch(fresh, [&](std::size_t f, std::size_t s) {
    if (fresh.getCell(f, kDate) == saved.getCell(s, kDate)) {
      return false;
    }
    if (!watched(saved.getCell(s, kReglamentColumns.watch))) {
      return true;
    }
    copyRelease(fresh, f, saved, s);
    announce(fresh, f, kReglamentColumns.link, notifier);
    return false;
  });
}

bool stateFileExists(const std::string& fileName) {
  std::error_code error;
  return std::filesystem::exists(fileName, error);
}

bool hasSavedTables(const FileExists& fileExists) {
  return fileExists(std::string(kTL77StateFile));
}

std::string_view stateFileOf(const ReleaseTables& tables, const ReleaseTable& table) {
  if (&table == &tables.TL77) {
    return kTL77StateFile;
  }
  if (&table == &tables.TLReglament) {
    return kTLReglamentStateFile;
  }
  if (&table == &tables.TL81) {
    return kTL81StateFile;
  }
  return {};
}

bool saveVisibleTable(ReleaseTable& table, std::string_view fileName,
                      const FileExists& fileExists) {
  const std::string name(fileName);
  // A table with one row or none keeps whatever state file it has.
  if (table.rowCount() < 2 || (!table.holdsStateOf(name) && fileExists(name))) {
    return false;
  }
  table.SaveState(name);
  return true;
}

void saveVisibleTables(ReleaseTables& tables, const FileExists& fileExists,
                       const std::function<void(const VarnelError&)>& onFailure) {
  for (ReleaseTable* table : {&tables.TL77, &tables.TLReglament, &tables.TL81}) {
    const std::string_view fileName = stateFileOf(tables, *table);
    if (!onFailure) {
      saveVisibleTable(*table, fileName, fileExists);
      continue;
    }
    try {
      saveVisibleTable(*table, fileName, fileExists);
    } catch (const VarnelError& error) {
      onFailure(error);
    }
  }
}

void runRefresh(ReleaseTables& tables, const RefreshEnvironment& environment) {
  if (!environment.makeParser || !environment.fileExists || environment.notifier == nullptr) {
    throw VarnelError("refresh", "the refresh environment is incomplete");
  }
  auto makeParser = [&environment] {
    std::unique_ptr<ReleasePage> parser = environment.makeParser();
    if (!parser) {
      throw VarnelError("refresh", "no parser was made");
    }
    return parser;
  };
  auto exists = [&environment](std::string_view fileName) {
    return environment.fileExists(std::string(fileName));
  };
  UpdateNotifier& notifier = *environment.notifier;

  if (!hasSavedTables(environment.fileExists)) {
    // No saved state yet: the visible tables are filled straight from the page.
    const std::unique_ptr<ReleasePage> first = makeParser();
    first->ReadTable77(tables.TL77);
    first->ReadReglamentTable(tables.TLReglament);
    first->ReadTable81(tables.TL81);
  }

  const std::unique_ptr<ReleasePage> parser = makeParser();

  parser->ReadTable77(tables.tl77TEMP);
  if (exists(kTL77StateFile)) {
    tables.TL77.LoadState(std::string(kTL77StateFile));
    comparePlatform(tables.tl77TEMP, tables.TL77, notifier);
  }

  parser->ReadTable81(tables.TL81TEMP);
  if (exists(kTL81StateFile)) {
    tables.TL81.LoadState(std::string(kTL81StateFile));
    comparePlatform(tables.TL81TEMP, tables.TL81, notifier);
  }

  parser->ReadReglamentTable(tables.TLReglamentTEMP);
  if (exists(kTLReglamentStateFile)) {
    tables.TLReglament.LoadState(std::string(kTLReglamentStateFile));
    compareReglament(tables.TLReglamentTEMP, tables.TLReglament, notifier);
  }

  saveVisibleTables(tables, environment.fileExists);
}

Refresher::Refresher(ReleaseTables& tables, RefreshEnvironment environment)
    : tables_(tables), environment_(std::move(environment)) {}

void Refresher::request() {
  if (running_) {
    pending_ = true;
    return;
  }
  // However the loop is left, the next request finds the Refresher idle.
  struct Guard {
    Refresher& self;
    explicit Guard(Refresher& refresher) : self(refresher) { self.running_ = true; }
    ~Guard() {
      self.running_ = false;
      self.pending_ = false;
    }
  } guard(*this);

  do {
    pending_ = false;
    try {
      runRefresh(tables_, environment_);
    } catch (const Cancelled&) {
      return;
    } catch (const std::exception& error) {
      // The handler runs while the Refresher still counts as busy: whatever it shows may
      // process events, and a request arriving then is deferred to the next pass of this
      // loop rather than starting a refresh inside the handler.
      if (!environment_.onError) {
        throw;
      }
      environment_.onError(error);
    }
  } while (pending_);
}

}  // namespace varnel
