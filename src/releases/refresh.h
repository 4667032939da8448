#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "parser/html_parser.h"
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

// What a refresh needs from the world around it.
struct RefreshEnvironment {
  // Constructs a parser, which downloads the page.
  std::function<std::unique_ptr<THTMLParser>()> makeParser;
  // Whether a file of that name exists in the current directory.
  std::function<bool(const std::string& fileName)> fileExists;
  UpdateNotifier* notifier = nullptr;
  // The program's handler for unexpected errors: an error that ended a refresh.
  std::function<void(const std::exception& error)> onError;
};

// One refresh, steps 1 to 9. An error of a reader, LoadState or SaveState ends it at that
// point and propagates; the parsers are released either way.
void runRefresh(ReleaseTables& tables, const RefreshEnvironment& environment);

// Keeps refreshes from running inside one another. A request while one runs (from an
// event processed during a pop-up's fade) is deferred: exactly one more refresh runs
// after the current one, however many requests came.
class Refresher {
 public:
  Refresher(ReleaseTables& tables, RefreshEnvironment environment);

  // Runs a refresh now (and any deferred one after it), or defers when one is running.
  // Errors go to environment.onError.
  void request();
  bool running() const noexcept { return running_; }

 private:
  ReleaseTables& tables_;
  RefreshEnvironment environment_;
  bool running_ = false;
  bool pending_ = false;
};

}  // namespace varnel
