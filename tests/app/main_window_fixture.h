// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/tfm_main.h"
#include "app/url_opener.h"
#include "fake_clock.h"
#include "infra/settings.h"
#include "infra/varnel_error.h"
#include "page/html_parser.h"
#include "releases/popup_placement.h"
#include "support/temp_dir.h"

namespace varnel::test {

// A main window in a fresh current directory whose parsers download nothing (or read the
// page bytes a test gives): every refresh is counted by its parser constructions, a quit
// during a read ends the read as the program's reader does, and what would be opened is
// recorded. The window's timers run on a clock the test moves.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : cwd_(dir.path()), settings(dir.file("varnel.ini")) {
    PopUpOffset = 0;
    // The offscreen platform has no notification area; these tests play one.
    TfmMain::trayAvailable = [] { return true; };
    setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
  }
  ~MainWindowTest() override {
    program.reset();
    setUrlOpener([](const QUrl&) {});
  }

  MainWindowServices services() {
    MainWindowServices s;
    s.makeParser = [this] {
      ++parsersMade;
      if (duringParse) duringParse();
      if (readCancelled) throw Cancelled();
      auto parser = std::make_unique<THTMLParser>(THTMLParser::NoDownload{});
      if (!page.empty()) parser->LoadDocument(page);
      return parser;
    };
    s.cancelRead = [this] { readCancelled = true; };
    s.onError = [this](const std::exception& error) { errors.push_back(error.what()); };
    s.writeAutostart = [this](bool autoRun) { autostartWrites.push_back(autoRun); };
    s.makeTimer = clock.maker();
    return s;
  }

  TfmMain& makeWindow() { return makeWindow(services()); }
  TfmMain& makeWindow(MainWindowServices s) {
    program = std::make_unique<ProgramWindow>(settings, std::move(s));
    return program->window();
  }

  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  TempDir dir;

 private:
  CurrentDirectory cwd_;

 protected:
  TSettings settings;
  FakeClock clock;
  std::unique_ptr<ProgramWindow> program;
  int parsersMade = 0;
  std::function<void()> duringParse;
  std::string page;  // what the parsers read; empty: they are not loaded
  bool readCancelled = false;
  std::vector<std::string> errors;
  std::vector<bool> autostartWrites;
  std::vector<QUrl> opened;
};

}  // namespace varnel::test
