// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <memory>

#include "app/caption_bar.h"
#include "app/options_page.h"
#include "main_window_fixture.h"
#include "wait_until.h"

namespace varnel {
namespace {

using test::MainWindowTest;

// The icon is made the first time the window goes into a tray.
bool iconShown(const TfmMain& w) { return w.rxTray != nullptr && w.rxTray->isVisible(); }

// Writes a state file of two fresh rows without reading a page. While such a file exists, showing
// the window starts no refresh, so a test can hide and show freely without parser runs in between.
void createStateFile77(const std::string& fileName) {
  ReleaseTable table(TableLayout::Platform);
  table.appendRow();
  table.appendRow();
  table.SaveState(fileName);
}

TEST_F(MainWindowTest, TheTrayIconHasItsMenuAndNoTooltipAndIsAbsentAtFirst) {
  TfmMain& w = makeWindow();
  EXPECT_FALSE(iconShown(w));
  w.show();
  w.acHide->trigger();
  ASSERT_TRUE(iconShown(w));
  // A read of the page leaves it empty too.
  w.acRefresh->trigger();
  EXPECT_TRUE(w.rxTray->toolTip().isEmpty());
  EXPECT_EQ(w.rxTray->contextMenu(), w.pmTray);
  // Real pictures, not empty icons: a resource the linker dropped would give none.
  for (const QIcon& icon : {w.rxTray->icon(), w.windowIcon()}) {
    const QImage image = icon.pixmap(16, 16).toImage();
    ASSERT_FALSE(image.isNull());
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    EXPECT_GT(opaque, 16 * 16 / 4);
  }
}

TEST_F(MainWindowTest, EveryWayIntoTheTrayHidesTheWindowAndShowsTheIcon) {
  createStateFile77(dir.file("TL77.tls"));
  TfmMain& w = makeWindow();
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"acHide", [&] { w.acHide->trigger(); }},
      {"miHide", [&] { w.miHide->trigger(); }},
      {"acMinToTray", [&] { w.acMinToTray->trigger(); }},
      {"ContextToTray", [&] { w.ContextToTray->trigger(); }},
      {"tsMinimizeToTray", [&] { w.captionBar->tsMinimizeToTray->click(); }},
  };
  for (const auto& [name, hide] : ways) {
    SCOPED_TRACE(name);
    w.acShow->trigger();
    settle();
    ASSERT_TRUE(w.isVisible());
    ASSERT_FALSE(iconShown(w));
    hide();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(iconShown(w));
    // Hiding again changes nothing.
    w.miHide->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(iconShown(w));
  }
}

TEST_F(MainWindowTest, ShowingFromTheTrayByMenuOrDoubleClickRemovesTheIcon) {
  createStateFile77(dir.file("TL77.tls"));
  TfmMain& w = makeWindow();
  w.show();
  w.acHide->trigger();
  emit w.rxTray->activated(QSystemTrayIcon::Trigger);  // a single click: nothing
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(iconShown(w));
  emit w.rxTray->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(iconShown(w));

  w.acHide->trigger();
  w.miShow->trigger();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(iconShown(w));
}

TEST_F(MainWindowTest, TheCaptionsMinimiseButtonGoesToTheTaskBarNotTheTray) {
  TfmMain& w = makeWindow();
  w.show();
  w.captionBar->captionMinimize->click();
  EXPECT_TRUE(w.isMinimized());
  EXPECT_FALSE(iconShown(w));
}

TEST_F(MainWindowTest, WithoutANotificationAreaHidingGoesToTheTaskBar) {
  TfmMain::trayAvailable = [] { return false; };
  TfmMain& w = makeWindow();
  w.show();
  settle();
  w.acHide->trigger();
  settle();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.isMinimized());
  // No icon is made before a notification area is there.
  EXPECT_EQ(w.rxTray, nullptr);
}

TEST_F(MainWindowTest, ATrayThatComesLateTakesTheWaitingWindowAndOneThatGoesGivesItBack) {
  createStateFile77(dir.file("TL77.tls"));
  // Shared: the hook outlives the test body.
  const auto tray = std::make_shared<bool>(false);
  TfmMain::trayAvailable = [tray] { return *tray; };
  TfmMain& w = makeWindow();
  w.show();
  settle();
  const auto trayComesOrGoes = [&](bool there) {
    *tray = there;
    w.trayHostChanged();
    settle();
  };
  const auto inTray = [&] { return !w.isVisible() && iconShown(w); };
  const auto onTaskBar = [&] { return w.isVisible() && w.isMinimized() && !iconShown(w); };

  w.acHide->trigger();
  settle();
  ASSERT_TRUE(onTaskBar());
  trayComesOrGoes(true);
  EXPECT_TRUE(inTray());
  trayComesOrGoes(false);
  EXPECT_TRUE(onTaskBar());
  trayComesOrGoes(true);
  EXPECT_TRUE(inTray());
  // As if it had started there: shown from the tray, the window is no longer minimised.
  w.acShow->trigger();
  settle();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.isMinimized());

  // A shown window is left alone by a tray that goes and comes.
  trayComesOrGoes(false);
  trayComesOrGoes(true);
  EXPECT_TRUE(w.isVisible() && !w.isMinimized() && !iconShown(w));
  // So is one that the user took back from the task bar while it waited.
  trayComesOrGoes(false);
  w.acHide->trigger();
  settle();
  ASSERT_TRUE(onTaskBar());
  w.showNormal();
  settle();
  trayComesOrGoes(true);
  EXPECT_TRUE(w.isVisible() && !w.isMinimized() && !iconShown(w));
  // A window minimised by its caption button waits for nothing.
  w.captionBar->captionMinimize->click();
  settle();
  trayComesOrGoes(false);
  trayComesOrGoes(true);
  EXPECT_TRUE(w.isVisible() && w.isMinimized() && !iconShown(w));
}

TEST_F(MainWindowTest, ShowingRefreshesOnlyWhileThe77StateFileIsMissing) {
  TfmMain& w = makeWindow();
  w.show();
  settle();
  EXPECT_EQ(parsersMade, 2);  // the first show: a first fill and a fresh read
  // The first show left no TL77.tls behind, so this one makes two parsers again: 2 + 2 = 4.
  w.acHide->trigger();
  w.acShow->trigger();
  settle();
  EXPECT_EQ(parsersMade, 4);  // still missing: tried again
  createStateFile77(dir.file("TL77.tls"));
  w.acHide->trigger();
  w.acShow->trigger();
  settle();
  EXPECT_EQ(parsersMade, 4);
  // Un-minimising is no show by the program.
  w.showMinimized();
  w.showNormal();
  settle();
  EXPECT_EQ(parsersMade, 4);
}

TEST_F(MainWindowTest, StartMinimizedHidesToTheTrayOnceASecondAfterCreation) {
  createStateFile77(dir.file("TL77.tls"));
  settings.StartMinimized = true;
  TfmMain& w = makeWindow();
  w.AfterConstruction();
  // The box is cleared, but the value loaded at start is the one that acts.
  w.tabOptions->cbStartMinimized->setChecked(false);
  w.show();
  settle();
  clock.advance(TfmMain::kTimHideInterval - 1);
  EXPECT_TRUE(w.isVisible());
  clock.advance(1);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(iconShown(w));
  EXPECT_FALSE(w.timHide->isActive());
  // Once per run: restored, it stays.
  w.acShow->trigger();
  clock.advance(10 * TfmMain::kTimHideInterval);
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(iconShown(w));
}

TEST_F(MainWindowTest, StartUpHidingRunsOnTheSystemClock) {
  createStateFile77(dir.file("TL77.tls"));
  settings.StartMinimized = true;
  MainWindowServices s = services();
  s.makeTimer = {};
  TfmMain& w = makeWindow(std::move(s));
  w.timHide->setInterval(1);
  w.show();
  EXPECT_TRUE(test::processEventsUntil([&] { return !w.isVisible(); }));
  EXPECT_TRUE(iconShown(w));
  EXPECT_FALSE(w.timHide->isActive());
}

TEST_F(MainWindowTest, WithoutStartMinimizedTheWindowStaysAndNoIconAppears) {
  createStateFile77(dir.file("TL77.tls"));
  settings.StartMinimized = false;
  TfmMain& w = makeWindow();
  w.show();
  settle();
  clock.advance(TfmMain::kTimHideInterval);
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(iconShown(w));
  EXPECT_FALSE(w.timHide->isActive());
}

TEST_F(MainWindowTest, StartUpHidingWaitsForTheFirstShow) {
  createStateFile77(dir.file("TL77.tls"));
  settings.StartMinimized = true;
  TfmMain& w = makeWindow();
  // A first refresh longer than the interval: the event comes while nothing is shown.
  clock.advance(TfmMain::kTimHideInterval);
  EXPECT_FALSE(iconShown(w));
  EXPECT_FALSE(w.timHide->isActive());
  w.show();
  settle();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(iconShown(w));
}

}  // namespace
}  // namespace varnel
