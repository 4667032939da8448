// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of the program around the main window: single instance, signals, the
// background download and the handler of unexpected errors.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/error_reporter.h"
#include "app/signal_bridge.h"
#include "app/single_instance.h"
#include "infra/diagnostic_log.h"
#include "infra/varnel_error.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "wait_until.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using test::TempDir;

// claim() of a later start blocks until the running one answers, and the running one
// answers from the event loop, so the later start runs on a thread of its own.
bool claimFromAnotherThread(const QString& directory) {
  std::atomic<int> result{-1};
  std::thread other([&] {
    SingleInstance later(directory);
    result = later.claim() ? 1 : 0;
  });
  processEventsUntil([&] { return result != -1; });
  other.join();
  return result == 1;
}

// Each test gets a private runtime folder of its own, as a desktop session gives one.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qgetenv("XDG_RUNTIME_DIR");
    hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.path().string()));
  }
  void TearDown() override {
    if (hadRuntime_) {
      qputenv("XDG_RUNTIME_DIR", saved_);
    } else {
      qunsetenv("XDG_RUNTIME_DIR");
    }
  }
  QString folder() const { return QString::fromStdString(dir_.path().string()); }

  TempDir dir_;
  TempDir runtime_;

 private:
  QByteArray saved_;
  bool hadRuntime_ = false;
};

bool isSocket(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

TEST_F(SingleInstanceTest, ALaterStartForTheSameFolderAsksTheFirstToShowAndLeaves) {
  int showRequests = 0;
  {
    SingleInstance first(folder());
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++showRequests; });
    ASSERT_TRUE(first.claim());
    // The lock beside the files it guards, the socket in the runtime folder.
    EXPECT_EQ(first.lockFilePath(), folder() + "/varnel.lock");
    EXPECT_TRUE(QFileInfo::exists(first.lockFilePath()));
    EXPECT_EQ(QFileInfo(first.socketPath()).absolutePath(),
              QString::fromStdString(runtime_.path().string()));
    EXPECT_TRUE(isSocket(first.socketPath()));

    // Another spelling of the same folder is the same folder.
    EXPECT_FALSE(claimFromAnotherThread(folder() + "/./"));
    EXPECT_TRUE(processEventsUntil([&] { return showRequests == 1; }));
    // The temporary folder plays no part: a start with another TMPDIR meets the first.
    TempDir otherTemp;
    const std::optional<QByteArray> savedTemp =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    qputenv("TMPDIR", QByteArray::fromStdString(otherTemp.path().string()));
    EXPECT_FALSE(claimFromAnotherThread(folder()));
    if (savedTemp) {
      qputenv("TMPDIR", *savedTemp);
    } else {
      qunsetenv("TMPDIR");
    }
    EXPECT_TRUE(processEventsUntil([&] { return showRequests == 2; }));
  }
  // An ended run takes its lock file and socket with it.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  EXPECT_TRUE(std::filesystem::is_empty(runtime_.path()));
}

TEST_F(SingleInstanceTest, OtherFoldersRunSideBySideAndAnEndedRunFreesItsFolder) {
  TempDir two;
  {
    SingleInstance a(folder());
    SingleInstance b(QString::fromStdString(two.path().string()));
    EXPECT_TRUE(a.claim());
    EXPECT_TRUE(b.claim());
  }
  SingleInstance again(folder());
  EXPECT_TRUE(again.claim());
}

TEST_F(SingleInstanceTest, ALockFileOtherUsersCouldPlantInTmpChangesNothing) {
  // Where the lock used to be: in the temporary folder, under a name anyone can compute,
  // naming a process that lives (this one).
  const QString planted =
      QDir(QDir::tempPath()).filePath(SingleInstance::serverNameFor(folder()) + ".lock");
  const QString processName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  test::writeFile(planted.toStdString(), QStringLiteral("%1\n%2\n%3\n")
                                                 .arg(QCoreApplication::applicationPid())
                                                 .arg(processName, QSysInfo::machineHostName())
                                                 .toStdString() +
                                             QSysInfo::machineUniqueId().toStdString() + "\n" +
                                             QSysInfo::bootUniqueId().toStdString() + "\n");
  SingleInstance instance(folder());
  EXPECT_TRUE(instance.claim());
  QFile::remove(planted);
}

TEST_F(SingleInstanceTest, WithoutAPrivateRuntimeFolderTheSocketGoesToAFolderOfOurOwn) {
  const QString own = QStringLiteral("/tmp/varnel-%1").arg(::getuid());
  // Unset, relative, or one that others may write to: none is used.
  std::filesystem::permissions(runtime_.path(), std::filesystem::perms::all);
  for (const char* value : {static_cast<const char*>(nullptr), "relative/run", "<shared>"}) {
    SCOPED_TRACE(value == nullptr ? "unset" : value);
    if (value == nullptr) {
      qunsetenv("XDG_RUNTIME_DIR");
    } else if (std::string(value) == "<shared>") {
      qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.path().string()));
    } else {
      qputenv("XDG_RUNTIME_DIR", value);
    }
    SingleInstance instance(folder());
    ASSERT_TRUE(instance.claim());
    EXPECT_EQ(QFileInfo(instance.socketPath()).absolutePath(), own);
    EXPECT_TRUE(isSocket(instance.socketPath()));
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST_F(SingleInstanceTest, ALockThatCantBeTakenIsAnErrorNotARunningCopy) {
  // A folder where the lock file should be: it can't be opened, and no copy runs.
  std::filesystem::create_directory(dir_.path() / "varnel.lock");
  SingleInstance instance(folder());
  try {
    instance.claim();
    FAIL() << "no error";
  } catch (const VarnelError& error) {
    EXPECT_NE(std::string(error.what()).find("varnel.lock"), std::string::npos) << error.what();
  }
}

// Connects without sending anything; -1 when the socket's queue is full.
int idleConnection(const QString& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(socketPath);
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True once the other end has closed the connection.
bool closedByPeer(int fd) {
  pollfd entry{fd, POLLIN, 0};
  char byte;
  return ::poll(&entry, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST_F(SingleInstanceTest, IdleConnectionsAreDroppedAndDoNotKeepARealStartOut) {
  SingleInstance first(folder());
  int showRequests = 0;
  QObject::connect(&first, &SingleInstance::showRequested, [&] { ++showRequests; });
  ASSERT_TRUE(first.claim());
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int fd = idleConnection(first.socketPath());
    if (fd >= 0) idle.push_back(fd);
  }
  ASSERT_GT(idle.size(), static_cast<std::size_t>(SingleInstance::kMaxConnections));

  EXPECT_FALSE(claimFromAnotherThread(folder()));
  EXPECT_TRUE(processEventsUntil([&] { return showRequests == 1; }));
  // Every idle one is let go in the end, the first of them included.
  EXPECT_TRUE(
      processEventsUntil([&] { return std::all_of(idle.begin(), idle.end(), closedByPeer); }));
  for (const int fd : idle) ::close(fd);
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

TEST_F(SingleInstanceTest, CrashedRunLeavesNoObstacle) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VARNEL_TEST_DYING_INSTANCE_DIR", folder());
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=SingleInstance.ChildThatDiesHoldingTheFolder"});
  ASSERT_TRUE(child.waitForFinished(30000));
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

  SingleInstance next(folder());
  ASSERT_TRUE(isSocket(next.socketPath())) << "the child left no socket behind";
  ASSERT_TRUE(QFileInfo::exists(next.lockFilePath())) << "the child left no lock file behind";
  int showRequests = 0;
  QObject::connect(&next, &SingleInstance::showRequested, [&] { ++showRequests; });
  ASSERT_TRUE(next.claim());
  // It listens again on the name the dead one left.
  EXPECT_FALSE(claimFromAnotherThread(folder()));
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
