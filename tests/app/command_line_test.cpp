// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's command line: what it prints, how it ends, and that it touches no file.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  QString out;
  QString err;
};

// The program copied alone into a folder of its own, with its own home and XDG folders
// and no display, so that whatever it wrote would show.
class CommandLineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new test::TempDir;
    for (const char* folder : {"app", "home", "config", "state", "runtime", "tmp"}) {
      fs::create_directory(root_->path() / folder);
    }
    fs::permissions(root_->path() / "runtime", fs::perms::owner_all);
    fs::copy_file(VARNEL_PROGRAM, root_->path() / "app" / "varnel");
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  static Outcome run(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(QString::fromLatin1(name));
    }
    const auto folder = [](const char* name) {
      return QString::fromStdString((root_->path() / name).string());
    };
    environment.insert("HOME", folder("home"));
    environment.insert("XDG_CONFIG_HOME", folder("config"));
    environment.insert("XDG_STATE_HOME", folder("state"));
    environment.insert("XDG_RUNTIME_DIR", folder("runtime"));
    environment.insert("TMPDIR", folder("tmp"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder("tmp"));
    process.start(folder("app") + "/varnel", arguments);
    Outcome result;
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
  }

  // Every file and folder under the root but the program itself.
  static std::set<std::string> everythingWritten() {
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

TEST_F(CommandLineTest, AnUnknownOptionOrAnArgumentIsAnErrorWithTheUsage) {
  const struct {
    QStringList arguments;
    const char* named;  // what the error line names
  } cases[] = {
      {{"--bogus"}, "bogus"},
      {{"-x"}, "x"},
      {{"page.html"}, "page.html"},
      // The version is not printed when the rest of the line is wrong.
      {{"--version", "extra"}, "extra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Outcome result = run(c.arguments);
    EXPECT_EQ(result.status, kExitBadCommandLine);
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    const QStringList lines = result.err.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("varnel: ") && lines[0].contains(c.named))
        << lines[0].toStdString();
    EXPECT_TRUE(result.err.contains("--help")) << "no usage after the error";
    EXPECT_EQ(everythingWritten(), kEmptyFolders);
  }
}

}  // namespace
}  // namespace varnel
