// The pieces of the program around the main window: single instance, signals, the
// background download and the handler of unexpected errors.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/error_reporter.h"
#include "app/signal_bridge.h"
#include "app/single_instance.h"
#include "infra/diagnostic_log.h"
#include "infra/varnel_error.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// claim() of a later start blocks until the running one answers, and the running one
// answers from the event loop, so the later start runs on a thread of its own.
bool claimFromAnotherThread(const QString& directory) {
  std::atomic<int> result{-1};
  std::thread other([&] {
    SingleInstance later(directory);
    result = later.claim() ? 1 : 0;
  });
  processEventsUntil([&] { return result != -1; }, 30000);
  other.join();
  return result == 1;
}

TEST(SingleInstance, ALaterStartForTheSameFolderAsksTheFirstToShowAndLeaves) {
  TempDir dir;
  SingleInstance first(QString::fromStdString(dir.path().string()));
  int showRequests = 0;
  QObject::connect(&first, &SingleInstance::showRequested, [&] { ++showRequests; });
  ASSERT_TRUE(first.claim());

  // Another spelling of the same folder is the same folder.
  EXPECT_FALSE(claimFromAnotherThread(QString::fromStdString(dir.path().string() + "/./")));
  EXPECT_TRUE(processEventsUntil([&] { return showRequests == 1; }));
  EXPECT_FALSE(claimFromAnotherThread(QString::fromStdString(dir.path().string())));
  EXPECT_TRUE(processEventsUntil([&] { return showRequests == 2; }));
  // Nothing was written into the program's folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SingleInstance, OtherFoldersRunSideBySideAndAnEndedRunFreesItsFolder) {
  TempDir one;
  TempDir two;
  const QString first = QString::fromStdString(one.path().string());
  {
    SingleInstance a(first);
    SingleInstance b(QString::fromStdString(two.path().string()));
    EXPECT_TRUE(a.claim());
    EXPECT_TRUE(b.claim());
  }
  SingleInstance again(first);
  EXPECT_TRUE(again.claim());
}

// The child side of the next test: claims the folder and dies without any clean-up,
// leaving its lock file and socket behind.
TEST(SingleInstance, ChildThatDiesHoldingTheFolder) {
  const char* dir = std::getenv("VARNEL_TEST_DYING_INSTANCE_DIR");
  if (dir == nullptr) {
    GTEST_SKIP() << "runs only as the child of CrashedRunLeavesNoObstacle";
  }
  auto* instance = new SingleInstance(QString::fromLocal8Bit(dir));
  std::_Exit(instance->claim() ? 0 : 3);
}

TEST(SingleInstance, CrashedRunLeavesNoObstacle) {
  TempDir dir;
  const QString folder = QString::fromStdString(dir.path().string());
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VARNEL_TEST_DYING_INSTANCE_DIR", folder);
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=SingleInstance.ChildThatDiesHoldingTheFolder"});
  ASSERT_TRUE(child.waitForFinished(30000));
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  const QString socketFile = QDir(QDir::tempPath()).filePath(SingleInstance::serverNameFor(folder));
  ASSERT_TRUE(QFileInfo::exists(socketFile)) << "the child left no socket behind";

  SingleInstance next(folder);
  int showRequests = 0;
  QObject::connect(&next, &SingleInstance::showRequested, [&] { ++showRequests; });
  ASSERT_TRUE(next.claim());
  // It listens again on the name the dead one left.
  EXPECT_FALSE(claimFromAnotherThread(folder));
  EXPECT_TRUE(processEventsUntil([&] { return showRequests == 1; }));
}

TEST(SignalBridge, TerminationSignalsCloseTheWindowThroughTheEventLoop) {
  QWidget window;
  window.show();
  std::vector<int> received;
  {
    SignalBridge bridge;
    QObject::connect(&bridge, &SignalBridge::quitRequested, &window, [&](int signalNumber) {
      received.push_back(signalNumber);
      window.close();
    });
    ::raise(SIGTERM);
    // The handler only queued it: nothing ran yet.
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(processEventsUntil([&] { return !window.isVisible(); }));

    ::raise(SIGINT);
    ::raise(SIGHUP);
    EXPECT_TRUE(processEventsUntil([&] { return received.size() == 3; }));
  }
  EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));

  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

int visibleMessageBoxes() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible()) {
      ++count;
    }
  }
  return count;
}

class ErrorReporterTest : public ::testing::Test {
 protected:
  void SetUp() override { logModuleStartUp(); }
  void TearDown() override { logModuleShutDown(); }
  TempDir dir_;
  test::CurrentDirectory inDir_{dir_.path()};
};

TEST_F(ErrorReporterTest, OneBoxAtATimeAndEveryErrorInTheLog) {
  ErrorReporter reporter;
  // report() returns at once: a modal exec() would hang this test.
  reporter.report(VarnelError("TL77.tls", "the content can't be read"));
  QMessageBox* box = reporter.visibleBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isModal());
  EXPECT_TRUE(box->informativeText().contains("TL77.tls"));

  reporter.report(VarnelError("TL81.tls", "No space left on device"));
  reporter.report(std::runtime_error("something else"));
  EXPECT_EQ(reporter.visibleBox(), box);
  EXPECT_EQ(visibleMessageBoxes(), 1);

  EXPECT_EQ(test::readFile("log.log"),
            "Unexpected error: TL77.tls: the content can't be read\r\n"
            "Unexpected error: TL81.tls: No space left on device\r\n"
            "Unexpected error: something else\r\n");

  // Once the user closed it, the next error gets a box again.
  box->close();
  EXPECT_TRUE(processEventsUntil([&] { return reporter.visibleBox() == nullptr; }));
  reporter.report(VarnelError("TLReglament.tls", "Permission denied"));
  ASSERT_NE(reporter.visibleBox(), nullptr);
  EXPECT_TRUE(reporter.visibleBox()->informativeText().contains("TLReglament.tls"));
  EXPECT_EQ(visibleMessageBoxes(), 1);
}

// Shutdown: the event loop is over, so a box that does not wait would never be drawn.
TEST_F(ErrorReporterTest, AtShutdownEachErrorWaitsInABoxUntilTheUserClosesIt) {
  ErrorReporter reporter;
  reporter.report(VarnelError("TL81.tls", "an earlier error"));  // its box is still open
  reporter.setWaitForUser(true);
  std::vector<QString> seen;
  const auto closeWhenShown = [&] {
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->isVisible());
      seen.push_back(box->informativeText());
      box->button(QMessageBox::Ok)->click();
    });
  };
  closeWhenShown();
  reporter.report(VarnelError("TL77.tls", "Permission denied"));
  closeWhenShown();
  reporter.report(std::runtime_error("x" + std::string(5000, 'y')));

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].contains("TL77.tls: Permission denied"));
  // An error of any kind is cut to a readable length in the box and in the log.
  EXPECT_LE(seen[1].toUtf8().size(), static_cast<qsizetype>(kMaxErrorTextBytes));
  const std::string log = test::readFile("log.log");
  EXPECT_NE(log.find("Unexpected error: TL77.tls: Permission denied\r\n"), std::string::npos);
  EXPECT_LT(log.size(), 600u);
}

}  // namespace
}  // namespace varnel
