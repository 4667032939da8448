// SPDX-License-Identifier: GPL-3.0-or-later
// The program's reads through the real helper, with the main window's event loop running.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <chrono>

#include "app/helper_reader.h"
#include "main_window_fixture.h"
#include "support/fetch_helper.h"
#include "support/http_server.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using test::MainWindowTest;
using test::TestHttpServer;

const std::string kPage =
    "<html><body><table><tr><td>\xcf\xf0\xee\xe1\xe0</td></tr></table></body></html>";

class HelperReadTest : public MainWindowTest {
 protected:
  // The window reads through the helper, as in the program.
  TfmMain& makeReadingWindow() {
    // Starts from the fixture's services and replaces just the reading and its cancelling, so
    // errors, autostart writes and the timers' clock are still the fixture's.
    MainWindowServices s = services();
    s.makeParser = [this] {
      // The fixture's own makeParser is replaced, so the count that the tests check has to be kept
      // here.
      ++parsersMade;
      return reader.read();
    };
    s.cancelRead = [this] { reader.cancel(); };
    return makeWindow(std::move(s));
  }

  // With WNOHANG, waitpid() gives 0 while a child still runs and its pid if it has ended unreaped.
  // Failure with ECHILD is the one answer that means neither a running helper nor a zombie is
  // left.
  static bool noChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

  // Must stay declared before `reader`, whose initialiser asks the server for its address.
  TestHttpServer server;
  HelperReader reader{
      downloadRequest(test::builtFetchHelper(), server.url("/table_renew/index.php"))};
};

TEST_F(HelperReadTest, TheEventLoopRunsWhileThePageIsRead) {
  server.setHandler([&](const httplib::Request&, httplib::Response& response) {
    // Holding the page for 400 ms leaves room for about 40 ticks of the 10 ms timer. The check
    // asks for more than 5, so a slow machine still passes.
    server.waitForStop(400ms);
    response.set_content(kPage, "text/html");
  });
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);

  const std::unique_ptr<ReleasePage> page = reader.read();

  EXPECT_TRUE(page->loaded());
  EXPECT_GT(ticks, 5) << "the GUI thread's timers stood still during the read";
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_TRUE(noChildLeft());
}

TEST_F(HelperReadTest, AQuitDuringAStalledReadKillsTheHelperAndEndsTheRefresh) {
  // The server would hold the page for a minute.
  server.setStalledResponse(kPage.substr(0, 10), kPage.substr(10), false, 60s);
  TfmMain& w = makeReadingWindow();
  w.show();
  // Fires inside the read, because trigger() below does not return until the refresh has ended.
  // The delay gives the helper time to reach the server, which must have counted one request.
  QTimer::singleShot(300ms, &w, [&] { w.close(); });

  w.acRefresh->trigger();

  EXPECT_EQ(server.requestCount(), 1u) << "no second read after the quit";
  // There is no state file here, so a refresh left alone would make two parsers: a first fill and
  // a fresh read.
  EXPECT_EQ(parsersMade, 1);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(noChildLeft());
  EXPECT_THROW(reader.read(), Cancelled) << "a quitting program reads nothing more";
}

TEST_F(HelperReadTest, FourClicksOnRefreshDuringAReadGiveExactlyOneMoreRefresh) {
  // A state file, so that each refresh reads the page once.
  ReleaseTable saved(TableLayout::Platform);
  for (const char* name : {"a", "b"}) saved.setCell(saved.appendRow(), 0, name);
  saved.SaveState(dir.file("TL77.tls"));
  server.setHandler([&](const httplib::Request&, httplib::Response& response) {
    server.waitForStop(300ms);
    response.set_content(kPage, "text/html");
  });
  TfmMain& w = makeReadingWindow();
  w.show();
  // 100 ms falls within the 300 ms for which the server holds the page, so the four clicks arrive
  // during the first read.
  QTimer::singleShot(100ms, &w, [&] {
    for (int i = 0; i < 4; ++i) w.btnRefresh->click();
  });

  w.acRefresh->trigger();

  // One read for the triggered refresh and one for the four clicks together, not 1 + 4. Both are
  // over when trigger() returns.
  EXPECT_EQ(parsersMade, 2);
  EXPECT_EQ(server.requestCount(), 2u);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace varnel
