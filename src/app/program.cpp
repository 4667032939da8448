// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include <QApplication>
#include <QCheckBox>
#include <QSessionManager>
#include <QString>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/display_platform.h"
#include "app/error_reporter.h"
#include "app/helper_reader.h"
#include "app/options_page.h"
#include "app/qt_translations.h"
#include "app/signal_bridge.h"
#include "app/single_instance.h"
#include "infra/atomic_file.h"
#include "infra/autostart.h"
#include "infra/diagnostic_log.h"
#include "infra/program_paths.h"
#include "infra/varnel_error.h"
#include "parser/page_fetch.h"
#include "parser/release_table_url.h"
#include "releases/popup_placement.h"
#include "releases/refresh.h"

namespace varnel {

TfmMain* fmMain = nullptr;

ProgramWindow::ProgramWindow(TSettings& settings, MainWindowServices services)
    : settings_(settings), window_(std::make_unique<TfmMain>(settings, std::move(services))) {
  fmMain = window_.get();
}

ProgramWindow::~ProgramWindow() {
  window_.reset();
  fmMain = nullptr;
}

void ProgramWindow::quit() {
  quitAsked_ = true;
  window_->close();
}

bool ProgramWindow::start() {
  window_->AfterConstruction();
  return !quitAsked_;
}

int ProgramWindow::run() {
  if (!start()) return 0;
  window_->show();
  return QApplication::exec();
}

void ProgramWindow::shutDown() {
  window_->BeforeDestruction();
  window_.reset();
  fmMain = nullptr;
  settings_.Save();
}

namespace {

// Qt can't carry an exception through its event loop; one that escapes an event handler
// goes to the handler of unexpected errors instead of ending the program.
class VarnelApplication : public QApplication {
 public:
  using QApplication::QApplication;
  void setErrorReporter(ErrorReporter* reporter) { reporter_ = reporter; }

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      if (reporter_ == nullptr) {
        throw;
      }
      reporter_->report(error);
      return false;
    }
  }

 private:
  ErrorReporter* reporter_ = nullptr;
};

const std::vector<std::string>& stateFiles() {
  static const std::vector<std::string> names = {
      std::string(kTL77StateFile), std::string(kTL81StateFile), std::string(kTLReglamentStateFile)};
  return names;
}

void moduleStartUp(const std::string& settingsFile) {
  PopUpOffset = 0;
  logModuleStartUp();
  // Reading only: a start that finds the program running leaves without writing a thing.
  Settings = std::make_unique<TSettings>(settingsFile);
}

void moduleShutDown() {
  Settings.reset();
  logModuleShutDown();
}

// What the program does before its main window exists, once it knows it is the only copy.
void prepareFolders(const ProgramLocations& locations, const std::string& exe) {
  // Read at module start-up, before the log had its folder.
  if (const std::optional<std::string>& failure = Settings->loadFailure()) {
    WriteLog(0, *failure + "; the defaults apply, and the file is left as it is");
  }
  // A run that ended during a save left its temporary files behind.
  removeStaleTemporaryFiles(".", stateFiles());
  const std::filesystem::path settingsFile(locations.settingsFile);
  removeStaleTemporaryFiles(settingsFile.parent_path().string(),
                            {settingsFile.filename().string()});
  // An entry left for a program that has moved or gone would fail at login.
  try {
    healAutostartEntry(
        Settings->loadFailure() ? std::nullopt : std::optional<bool>(Settings->AutoRun), exe);
  } catch (const VarnelError& error) {
    WriteLog(0, error.what());
  }
}

// The application's command line: the program's own, with the platform chosen for it in
// front. An argument, not QT_QPA_PLATFORM: no process the program starts inherits it.
class ApplicationArguments {
 public:
  ApplicationArguments(int argc, char** argv, const QString& platform)
      : platform_(platform.toLocal8Bit()) {
    values_.push_back(argv[0]);
    if (!platform.isEmpty()) {
      values_.push_back(option_.data());
      values_.push_back(platform_.data());
    }
    for (int i = 1; i < argc; ++i) values_.push_back(argv[i]);
    count_ = static_cast<int>(values_.size());
    values_.push_back(nullptr);
  }
  // The application keeps both, and takes its own options out of them.
  int& count() { return count_; }
  char** values() { return values_.data(); }

 private:
  QByteArray option_ = QByteArrayLiteral("-platform");
  QByteArray platform_;
  std::vector<char*> values_;
  int count_ = 0;
};

// The main window's run in the program, with the handler of unexpected errors and the ways
// of ending from outside; returns the exit status.
int runMainWindow(VarnelApplication& app, SingleInstance& instance, const std::string& exe) {
  initReleaseTableURL();
  SignalBridge signalBridge;
  ErrorReporter reporter;
  app.setErrorReporter(&reporter);

  // Every read runs the helper found beside the program (or installed with it).
  HelperReader reader(downloadRequest(findFetchHelper(exe), ReleaseTableURL()));
  MainWindowServices services;
  services.makeParser = [&reader] { return reader.read(); };
  services.cancelRead = [&reader] { reader.cancel(); };
  services.onError = [&reporter](const std::exception& error) { reporter.report(error); };
  services.writeAutostart = [exe](bool autoRun) { updateAutostartEntry(autoRun, exe); };
  ProgramWindow program(*Settings, std::move(services));
  TfmMain* window = &program.window();
  // No application display name: Qt would append it to every other window's title, and a
  // pop-up's title is its caption alone.
  reporter.setOwnerWindow(window);

  QObject::connect(&signalBridge, &SignalBridge::quitRequested, window,
                   [&program] { program.quit(); });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, window,
                   [&program, window](QSessionManager& manager) {
                     // The autostart entry starts the program at the next login; a session
                     // manager that restored it too would start a second copy, which only
                     // brings the first one's window up.
                     if (window->tabOptions->cbAutoRun->isChecked()) {
                       manager.setRestartHint(QSessionManager::RestartNever);
                     }
                     program.quit();
                   });
  QObject::connect(&instance, &SingleInstance::showRequested, window, &TfmMain::acShowExecute);

  int status = program.run();

  // The event loop has ended: from here an error is shown in a box that waits for the user,
  // or nobody would see it.
  reporter.setWaitForUser(true);
  try {
    program.shutDown();
  } catch (const std::exception& error) {
    reporter.report(error);
    complain(error.what());
    status = status == 0 ? 1 : status;
  }
  app.setErrorReporter(nullptr);
  return status;
}

}  // namespace

int runProgram(int argc, char** argv) {
  const CommandLine commandLine = handleCommandLine(argc, argv);
  if (commandLine.exitStatus) return *commandLine.exitStatus;
  // Before Qt is asked for a platform: without a display it would abort.
  const DisplayChoice display = chooseDisplay(
      commandLine, [](const char* name) { return qEnvironmentVariable(name); },
      systemDisplayProbes());
  if (!display.failure.isEmpty()) {
    complain(display.failure.toStdString());
    return 1;
  }
  const std::string exe = programFilePath();
  const ProgramLocations locations = chooseProgramLocations(exe, stateFiles());
  moduleStartUp(locations.settingsFile);

  // Program entry. The state files and the log are addressed relative to this folder.
  std::error_code ec;
  std::filesystem::current_path(locations.workingDirectory, ec);
  if (ec) {
    throw VarnelError(locations.workingDirectory, ec.message());
  }
  for (const std::string& line : locations.logLines) WriteLog(0, line);
  ApplicationArguments arguments(argc, argv, display.platform);
  VarnelApplication app(arguments.count(), arguments.values());
  installQtTranslations(app);
  QApplication::setApplicationName(QStringLiteral("varnel"));
  QGuiApplication::setDesktopFileName(QStringLiteral(VARNEL_APP_ID));
  // Hiding or closing a pop-up while the main window is in the tray must not end the run.
  QApplication::setQuitOnLastWindowClosed(false);

  int status = 0;
  SingleInstance instance(QString::fromStdString(locations.workingDirectory));
  bool claimed = false;
  try {
    claimed = instance.claim();
  } catch (const VarnelError& error) {
    // Not a running copy: the user has to know why nothing appears.
    reportStartFailure(error);
    status = 1;
  }
  if (claimed) {
    prepareFolders(locations, exe);
    WriteLog(0, platformLogLine(display));
    status = runMainWindow(app, instance, exe);
  }

  moduleShutDown();
  return status;
}

}  // namespace varnel
