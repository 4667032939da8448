// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A run of the program: module start-up, the main window's life, module shutdown. main runs
// it whole; the window tests run the main window's part the same way.

#include <memory>

#include "app/tfm_main.h"
#include "infra/settings.h"

namespace varnel {

// The main window of the running program; set and cleared by ProgramWindow alone.
extern TfmMain* fmMain;

// The main window from its creation to the written settings file.
class ProgramWindow {
 public:
  // Creates the window (fmMain from now on); it is not shown yet.
  ProgramWindow(TSettings& settings, MainWindowServices services);
  // Destroys the window if shutDown did not; fmMain is cleared.
  ~ProgramWindow();
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  TfmMain& window() const { return *window_; }

  // Every way of ending (a signal, the session's end) goes through the window's close,
  // which first ends a running refresh. One that comes before the event loop runs (during
  // the first refresh) can't end a loop that hasn't started, so it is remembered.
  void quit();
  // The settings go into the window and the first refresh runs. Returns false when a quit
  // came meanwhile: then the window is not to be shown.
  bool start();
  // start(), then the window is shown and the event loop runs until the window closes;
  // returns the loop's status, 0 when a quit came first.
  int run();
  // Window shutdown: the options into the settings, the autostart entry and the tables
  // written (each failure to the window's handler), the window destroyed, then the settings
  // file written. Throws what TSettings::Save throws.
  void shutDown();

 private:
  TSettings& settings_;
  std::unique_ptr<TfmMain> window_;
  bool quitAsked_ = false;
};

// Everything from the command line to module shutdown; returns the exit status. Throws when
// the program can't even start (the folders can't be chosen or entered).
int runProgram(int argc, char** argv);

}  // namespace varnel
