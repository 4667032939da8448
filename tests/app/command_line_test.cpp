// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's command line: what it prints, how it ends, and that it touches no file.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// The status stays -1 when the program could not start, crashed or ran past the time limit, so it
// can't be mistaken for the 0 or 1 of a normal end. In the time-limit case both texts stay empty
// as well.
struct Outcome {
  int status = -1;
  QString out;
  QString err;
};

// The program copied alone into a folder of its own, with its own home and XDG folders
// and no display, so that whatever it wrote would show.
class CommandLineTest : public ::testing::Test {
 protected:
  // One folder tree serves the whole suite, so what a test leaves behind is seen by the next. The
  // test that starts the program leaves its log in app; the tests that compare with kEmptyFolders
  // have to run before it, as they do in the order they are defined here.
  static void SetUpTestSuite() {
    root_ = new test::TempDir;
    for (const char* folder : {"app", "home", "config", "state", "runtime", "tmp"}) {
      fs::create_directory(root_->path() / folder);
    }
    // The XDG rules want this folder open to its owner alone. Qt warns on stderr about wider
    // rights, and that would spoil the tests that expect stderr to be empty or to hold a single
    // line.
    fs::permissions(root_->path() / "runtime", fs::perms::owner_all);
    fs::copy_file(VARNEL_PROGRAM, root_->path() / "app" / "varnel");
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  // Starts from the environment of the test run, takes out what could lead to a real display, then
  // points the home, XDG and temporary folders into the root.
  static QProcessEnvironment environment(const std::map<QString, QString>& more) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
      environment.remove(QString::fromLatin1(name));
    }
    environment.insert("HOME", folder("home"));
    environment.insert("XDG_CONFIG_HOME", folder("config"));
    environment.insert("XDG_STATE_HOME", folder("state"));
    environment.insert("XDG_RUNTIME_DIR", folder("runtime"));
    environment.insert("TMPDIR", folder("tmp"));
    // A page that is refused at once, should the program start.
    environment.insert("VARNEL_RELEASE_URL", "http://127.0.0.1:1/table_renew/index.php");
    // Goes last, so that a case can put back a variable removed above, such as DISPLAY with
    // ":31999".
    for (const auto& [name, value] : more) environment.insert(name, value);
    return environment;
  }

  static QString folder(const char* name) {
    return QString::fromStdString((root_->path() / name).string());
  }

  // Waits for the program's end, so it suits only command lines that end by themselves; a started
  // window would use up the 30 seconds and be killed.
  static Outcome run(const QStringList& arguments, const std::map<QString, QString>& more = {}) {
    QProcess process;
    process.setProcessEnvironment(environment(more));
    process.setWorkingDirectory(folder("tmp"));
    process.start(folder("app") + "/varnel", arguments);
    Outcome result;
    if (!process.waitForFinished(30000)) {
      process.kill();
      // The second wait lets the killed process go before the QProcess is destroyed, which would
      // otherwise happen while it still runs.
      process.waitForFinished();
      return result;
    }
    // An exit code means something only after a normal exit; a crash is turned into -1 here.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
  }

  // Every file and folder under the root but the program itself.
  static std::set<std::string> everythingWritten() {
    // Paths relative to the root, such as "app/log.log", in a sorted set: neither the place of the
    // temporary folder nor the order in which the directory is read matters to a comparison.
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root_->path())) {
      const std::string relative = fs::relative(entry.path(), root_->path()).string();
      if (relative != "app/varnel") found.insert(relative);
    }
    return found;
  }

  static test::TempDir* root_;
};

test::TempDir* CommandLineTest::root_ = nullptr;

// What everythingWritten() gives right after SetUpTestSuite(). One more file, even in a subfolder,
// or one folder fewer makes the sets differ.
const std::set<std::string> kEmptyFolders = {"app", "home", "config", "state", "runtime", "tmp"};

TEST_F(CommandLineTest, HelpAndVersionPrintAndEndWithoutTouchingAFile) {
  const std::string version = std::string("varnel ") + VARNEL_VERSION + "\n";
  const struct {
    QStringList arguments;
    bool help;
  } cases[] = {{{"--help"}, true}, {{"-h"}, true}, {{"--version"}, false}, {{"-v"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Outcome result = run(c.arguments);
    EXPECT_EQ(result.status, kExitAfterCommandLine) << result.err.toStdString();
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    if (c.help) {
      EXPECT_TRUE(result.out.contains("--help") && result.out.contains("--version"))
          << result.out.toStdString();
    } else {
      EXPECT_EQ(result.out.toStdString(), version);
    }
    EXPECT_EQ(everythingWritten(), kEmptyFolders);
  }
}

TEST_F(CommandLineTest, HelpListsQtsOptionsWhichTheVersionTakesToo) {
  const Outcome help = run({"--help"});
  for (const char* listed : {"Стандартные параметры Qt:", "-platform", "-session", "-style",
                             "-display", "-reverse", "-qwindowgeometry"}) {
    EXPECT_TRUE(help.out.contains(QString::fromUtf8(listed))) << listed;
  }
  // The option's value "offscreen" must be taken together with -platform: were it counted as an
  // argument of its own, a warning would break the check for an empty stderr.
  const Outcome version = run({"-platform", "offscreen", "--version"});
  EXPECT_EQ(version.status, kExitAfterCommandLine);
  EXPECT_EQ(version.out.toStdString(), std::string("varnel ") + VARNEL_VERSION + "\n");
  EXPECT_TRUE(version.err.isEmpty()) << version.err.toStdString();
}

// The lines of the program's own on stderr (Qt may add warnings of its own).
QStringList ownLines(const QString& err) {
  QStringList own;
  for (const QString& line : err.split('\n')) {
    if (line.startsWith("varnel: ")) own.push_back(line);
  }
  return own;
}

TEST_F(CommandLineTest, WithoutADisplayItSaysWhichAndEndsWithStatusOne) {
  const struct {
    const char* name;
    std::map<QString, QString> environment;
    const char* named;  // what the line names
  } cases[] = {
      {"nothing set", {}, "DISPLAY"},
      // Qt would abort on this one: its wayland plugin finds no compositor.
      {"a stale WAYLAND_DISPLAY", {{"WAYLAND_DISPLAY", "wayland-stale"}}, "wayland-stale"},
      {"an X server that is not there", {{"DISPLAY", ":31999"}}, ":31999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome result = run({}, c.environment);
    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    // The line's own newline would otherwise yield a second, empty part and a count of 2. All of
    // stderr is counted here, not just ownLines(), so a warning from Qt fails the case too.
    const QStringList lines = result.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << result.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith("varnel: ") && lines[0].contains(c.named))
        << lines[0].toStdString();
    EXPECT_EQ(everythingWritten(), kEmptyFolders);
  }
}

// These command lines open the window and do not end, so run() is of no use: each case waits for
// the log to show the start, then asks the program to quit and checks its end. In the last case
// "offscreen" belongs to -platform, while the closing -session has no value and is reported among
// the unknown arguments.
TEST_F(CommandLineTest, QtsOptionsAndAnythingElseLeaveTheProgramToStart) {
  const struct {
    QStringList arguments;
    QStringList warnings;  // the program's own lines on stderr
  } cases[] = {
      // A session manager's restart.
      {{"-platform", "offscreen", "-session", "x"}, {}},
      {{"--platform", "offscreen", "-style", "fusion", "-reverse", "-qwindowtitle", "T",
        "-stylesheet=none.qss", "-widgetcount"},
       {}},
      {{"-platform", "offscreen", "--bogus", "page.html", "-x", "-session"},
       {"varnel: неизвестные аргументы пропущены: «--bogus», «page.html», «-x», «-session»"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    // A log left by the previous case would make started() true before this program has written
    // anything.
    fs::remove_all(root_->path() / "app" / "log.log");
    QProcess process;
    process.setProcessEnvironment(environment({}));
    process.setWorkingDirectory(folder("tmp"));
    process.start(folder("app") + "/varnel", c.arguments);
    ASSERT_TRUE(process.waitForStarted());
    // Running once its log names the display it runs on.
    const std::string log = (root_->path() / "app" / "log.log").string();
    const auto started = [&] {
      return fs::exists(log) && test::readFile(log).find(
                                    "Display: the platform chosen by the "
                                    "user, offscreen") != std::string::npos;
    };
    const QDeadlineTimer deadline(30000);
    while (!started() && process.state() == QProcess::Running && !deadline.hasExpired()) {
      // Serves as a pause of up to 50 ms that is cut short when the program ends; the loop then
      // stops without waiting for the deadline.
      process.waitForFinished(50);
    }
    // GoogleTest evaluates the streamed message only on failure, so after a success stderr is
    // still unread for the comparison with the expected warnings.
    EXPECT_TRUE(started()) << QString::fromLocal8Bit(process.readAllStandardError()).toStdString();
    // On Unix this sends SIGTERM. The program has to handle it and leave with 0, since dying from
    // the signal would count as a crash exit.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(ownLines(QString::fromLocal8Bit(process.readAllStandardError())), c.warnings);
  }
}

}  // namespace
}  // namespace varnel
