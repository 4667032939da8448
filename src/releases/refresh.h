// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "infra/varnel_error.h"
#include "parser/release_page.h"
#include "releases/release_table.h"

namespace varnel {

// The six release tables of the main window: three visible ones that are saved, and
// their scratch twins that receive the rows freshly read from the page.
struct ReleaseTables {
  ReleaseTable TL77{TableLayout::Platform};
  ReleaseTable TL81{TableLayout::Platform};
  ReleaseTable TLReglament{TableLayout::Reglament};
  ReleaseTable tl77TEMP{TableLayout::Platform};
  ReleaseTable TL81TEMP{TableLayout::Platform};
  ReleaseTable TLReglamentTEMP{TableLayout::Reglament};
};

// How the refresh announces a change: the program shows a pop-up and returns once it
// has faded in. Absent cells arrive as empty texts.
class UpdateNotifier {
 public:
  virtual ~UpdateNotifier() = default;
  virtual void showUpdate(const std::string& product, const std::string& date,
                          const std::string& release, const std::string& link) = 0;
};

using FileExists = std::function<bool(const std::string& fileName)>;

// What a refresh needs from the world around it.
struct RefreshEnvironment {
  // Constructs a parser, which reads the page. It may throw Cancelled: the program is
  // quitting, and the refresh ends there.
  std::function<std::unique_ptr<ReleasePage>()> makeParser;
  // Whether a file of that name exists in the current directory.
  FileExists fileExists;
  UpdateNotifier* notifier = nullptr;
  // The program's handler for unexpected errors: an error that ended a refresh.
  std::function<void(const std::exception& error)> onError;
};

// The state files of the visible tables, opened by these names in the current directory.
inline constexpr std::string_view kTL77StateFile = "TL77.tls";
inline constexpr std::string_view kTL81StateFile = "TL81.tls";
inline constexpr std::string_view kTLReglamentStateFile = "TLReglament.tls";

// Whether a file of that name exists, as the program tests its state files: a directory or a
// FIFO of that name counts too; an error counts as missing.
bool stateFileExists(const std::string& fileName);

// Whether the tables were saved here before: "TL77.tls" exists. Until then a refresh fills the
// visible tables straight from the page first, and the window starts one as it is shown.
bool hasSavedTables(const FileExists& fileExists);

// The state file of a visible table of `tables`; empty for any other table.
std::string_view stateFileOf(const ReleaseTables& tables, const ReleaseTable& table);

// Saves one visible table to its state file under the save rule: only when it holds more
// than one row, and never over an existing file that the table does not stand for (one
// whose load failed, or that was not loaded in this run: ReleaseTable::holdsStateOf), so
// that rows from the page can't replace the user's. Returns whether it wrote; throws what
// SaveState throws.
bool saveVisibleTable(ReleaseTable& table, std::string_view fileName, const FileExists& fileExists);

// saveVisibleTable for TL77, TLReglament, TL81 in this order. Without a handler (the last
// step of a refresh) the first SaveState that throws ends it; with one (shutdown) each
// failure goes to the handler and the next table is still saved.
void saveVisibleTables(ReleaseTables& tables, const FileExists& fileExists,
                       const std::function<void(const VarnelError&)>& onFailure = {});

// The change detection of a refresh, fresh rows against saved rows. For every watched saved
// row whose date differs from its fresh row's, the fresh release and date are copied into it
// and the notifier is called with product, date, release and link of the fresh row.
// Platform tables match on the name; every saved row with that name is tested.
void comparePlatform(const ReleaseTable& fresh, ReleaseTable& saved, UpdateNotifier& notifier);
// Reporting tables match on name and quarter/year; the search for a fresh row ends at the
// first matching saved row whose date equals its own, or at its first change.
void compareReglament(const ReleaseTable& fresh, ReleaseTable& saved, UpdateNotifier& notifier);

// One refresh: a first fill of the visible tables when "TL77.tls" is missing, a fresh read
// of the page, loading and comparing each table whose state file exists, and saving. An
// error of a reader, LoadState or SaveState ends it at that point and propagates; the
// parsers are released either way. Every member of the environment must be set.
void runRefresh(ReleaseTables& tables, const RefreshEnvironment& environment);

// Keeps refreshes from running inside one another. A request while one runs (from an
// event processed during a read or a pop-up's fade) is deferred: exactly one more refresh
// runs after the current one, however many requests came.
//
// What else waits for a running refresh, and why (the window's one gate keeps to this):
// - A deletion of a row is refused: the comparison works through the rows by position, and
//   a row pulled out would shift the rest under it.
// - While the comparison runs the tables take ticks only: it reads the watch flag afresh at
//   every test, but matches rows by position and by quarter/year, which must hold still.
//   During the read of the page they are the user's; the comparison takes them as they are.
// - A close or a quit ends the refresh first: the read is given up (Cancelled), a fading
//   pop-up stops at its current step and the run ends at that row; the close is carried out
//   as the refresh returns. Closing at once would destroy the tables under the comparison.
class Refresher {
 public:
  Refresher(ReleaseTables& tables, RefreshEnvironment environment);

  // Runs a refresh now (and any deferred one after it), or defers when one is running.
  // An error (std::exception) that ends a refresh goes to environment.onError, called while
  // the Refresher still counts as running: a request made while the handler shows something
  // is deferred and runs right after it returns. Without a handler the error propagates.
  // A Cancelled (the program is quitting) ends the refresh there, unreported, and no deferred
  // one follows. However request() is left, the Refresher is idle afterwards.
  void request();
  bool running() const noexcept { return running_; }

 private:
  ReleaseTables& tables_;
  RefreshEnvironment environment_;
  bool running_ = false;
  bool pending_ = false;
};

}  // namespace varnel
