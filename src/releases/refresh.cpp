#include "releases/refresh.h"

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "infra/varnel_error.h"

namespace varnel {

namespace {

constexpr std::size_t kName = 0;
constexpr std::size_t kRelease = 1;
constexpr std::size_t kDate = 2;
constexpr std::size_t kPlatformWatch = 3;
constexpr std::size_t kPlatformLink = 4;
constexpr std::size_t kReglamentQuarter = 3;
constexpr std::size_t kReglamentWatch = 4;
constexpr std::size_t kReglamentLink = 5;

const std::string kWatched = "True";
const Cell kAbsent;
const std::string kEmpty;

bool watched(const Cell& flag) { return flag == kWatched; }

const std::string& textOf(const Cell& cell) { return cell ? *cell : kEmpty; }

void assignCell(ReleaseTable& table, std::size_t row, std::size_t column, const Cell& value) {
  if (value) {
    table.setCell(row, column, *value);
  } else {
    table.clearCell(row, column);
  }
}

// The match key of a saved row. Absent and empty stay apart, exactly as under cell equality.
// The key columns are never written by a comparison, so a key taken before it starts holds
// for its whole run; the dates, which do change, are read from the table at every test.
struct MatchKey {
  Cell first;
  Cell second;
};

// Lets a fresh row's cells be looked up without copying them into a key.
struct MatchKeyRef {
  const Cell& first;
  const Cell& second;
};

struct MatchKeyHash {
  using is_transparent = void;
  static std::size_t hashCell(const Cell& cell) {
    // Absent and empty must not collide systematically: an absent cell gets its own value.
    return cell ? std::hash<std::string>{}(*cell) : std::size_t{0x9e3779b97f4a7c15ull};
  }
  static std::size_t combine(const Cell& a, const Cell& b) {
    std::size_t h = hashCell(a);
    return h ^ (hashCell(b) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
  }
  std::size_t operator()(const MatchKey& key) const { return combine(key.first, key.second); }
  std::size_t operator()(const MatchKeyRef& key) const { return combine(key.first, key.second); }
};

struct MatchKeyEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return a.first == b.first && a.second == b.second;
  }
};

// Saved rows grouped by match key, each group in table order, so that a fresh row visits
// exactly the saved rows a full scan would stop at, in the same order, at linear total cost.
class SavedIndex {
 public:
  SavedIndex(const ReleaseTable& saved, std::size_t firstColumn,
             std::optional<std::size_t> secondColumn) {
    const std::size_t rows = saved.rowCount();
    groups_.reserve(rows);
    for (std::size_t s = 0; s < rows; ++s) {
      const Cell& first = saved.getCell(s, firstColumn);
      const Cell& second = secondColumn ? saved.getCell(s, *secondColumn) : kAbsent;
      auto found = groups_.find(MatchKeyRef{first, second});
      if (found == groups_.end()) {
        found = groups_.emplace(MatchKey{first, second}, std::vector<std::size_t>{}).first;
      }
      found->second.push_back(s);
    }
  }

  const std::vector<std::size_t>& rowsWith(const Cell& first, const Cell& second) const {
    auto found = groups_.find(MatchKeyRef{first, second});
    return found == groups_.end() ? kNone : found->second;
  }

 private:
  static inline const std::vector<std::size_t> kNone;
  std::unordered_map<MatchKey, std::vector<std::size_t>, MatchKeyHash, MatchKeyEqual> groups_;
};

void announce(const ReleaseTable& fresh, std::size_t f, std::size_t linkColumn,
              UpdateNotifier& notifier) {
  notifier.showUpdate(textOf(fresh.getCell(f, kName)), textOf(fresh.getCell(f, kDate)),
                      textOf(fresh.getCell(f, kRelease)), textOf(fresh.getCell(f, linkColumn)));
}

void copyRelease(const ReleaseTable& fresh, std::size_t f, ReleaseTable& saved, std::size_t s) {
  assignCell(saved, s, kRelease, fresh.getCell(f, kRelease));
  assignCell(saved, s, kDate, fresh.getCell(f, kDate));
}

}  // namespace

void comparePlatform(const ReleaseTable& fresh, ReleaseTable& saved, UpdateNotifier& notifier) {
  const SavedIndex index(saved, kName, std::nullopt);
  for (std::size_t f = 0; f < fresh.rowCount(); ++f) {
    for (std::size_t s : index.rowsWith(fresh.getCell(f, kName), kAbsent)) {
      if (fresh.getCell(f, kDate) == saved.getCell(s, kDate)) {
        continue;
      }
      if (!watched(saved.getCell(s, kPlatformWatch))) {
        continue;
      }
      copyRelease(fresh, f, saved, s);
      announce(fresh, f, kPlatformLink, notifier);
    }
  }
}

void compareReglament(const ReleaseTable& fresh, ReleaseTable& saved, UpdateNotifier& notifier) {
  const SavedIndex index(saved, kName, kReglamentQuarter);
  for (std::size_t f = 0; f < fresh.rowCount(); ++f) {
    for (std::size_t s :
         index.rowsWith(fresh.getCell(f, kName), fresh.getCell(f, kReglamentQuarter))) {
      if (fresh.getCell(f, kDate) == saved.getCell(s, kDate)) {
        break;
      }
      if (!watched(saved.getCell(s, kReglamentWatch))) {
        continue;
      }
      copyRelease(fresh, f, saved, s);
      announce(fresh, f, kReglamentLink, notifier);
      break;
    }
  }
}

void saveVisibleTables(const ReleaseTables& tables) {
  const std::pair<const ReleaseTable*, std::string_view> order[] = {
      {&tables.TL77, kTL77StateFile},
      {&tables.TLReglament, kTLReglamentStateFile},
      {&tables.TL81, kTL81StateFile},
  };
  for (const auto& [table, fileName] : order) {
    // A table with one row or none keeps whatever state file it has.
    if (table->rowCount() > 1) {
      table->SaveState(std::string(fileName));
    }
  }
}

void runRefresh(ReleaseTables& tables, const RefreshEnvironment& environment) {
  if (!environment.makeParser || !environment.fileExists || environment.notifier == nullptr) {
    throw VarnelError("refresh", "the refresh environment is incomplete");
  }
  auto makeParser = [&environment] {
    std::unique_ptr<THTMLParser> parser = environment.makeParser();
    if (!parser) {
      throw VarnelError("refresh", "no parser was made");
    }
    return parser;
  };
  auto exists = [&environment](std::string_view fileName) {
    return environment.fileExists(std::string(fileName));
  };
  UpdateNotifier& notifier = *environment.notifier;

  if (!exists(kTL77StateFile)) {
    // No saved state yet: the visible tables are filled straight from the page.
    const std::unique_ptr<THTMLParser> first = makeParser();
    first->ReadTable77(tables.TL77);
    first->ReadReglamentTable(tables.TLReglament);
    first->ReadTable81(tables.TL81);
  }

  const std::unique_ptr<THTMLParser> parser = makeParser();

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

  saveVisibleTables(tables);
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
