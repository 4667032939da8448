// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <limits>

#include "app/skin_manager.h"
#include "wait_until.h"

namespace varnel {
namespace {

// The page as the main window holds it: the second page of a tab widget.
class OptionsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pages_.addTab(new QWidget, " Обновления ");
    page_ = new OptionsPage(skins_, &pages_);
    pages_.addTab(page_, " Настройки ");
    pages_.resize(663, 450);
    pages_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages_));
  }
  void TearDown() override { skins_.setActiveSkin(QString()); }

  void showOptions() {
    pages_.setCurrentIndex(0);
    pages_.setCurrentIndex(1);
  }
  QStringList listed() const {
    QStringList names;
    for (int i = 0; i < page_->lbSkin->count(); ++i) names << page_->lbSkin->item(i)->text();
    return names;
  }
  QStringList builtIn() const {
    QStringList names;
    for (int i = 0; i < skins_.internalSkinCount(); ++i) names << skins_.internalSkinName(i);
    return names;
  }
  // Types `letters` with the time between the keys set by the test: the page's pause is
  // shortened to nothing before the first, which thus comes after a pause, and stretched out
  // of reach for the rest, which thus come at once however slow the machine.
  void typeAfterPause(const char* letters) {
    // Before the list's first key any letter starts a new search.
    if (sinceLastKey_.isValid()) {
      ASSERT_TRUE(test::processEventsUntil([&] { return sinceLastKey_.elapsed() > 0; }));
    }
    const int pause = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(0);
    type(QString(letters).left(1));
    QApplication::setKeyboardInputInterval(std::numeric_limits<int>::max());
    type(QString(letters).mid(1));
    QApplication::setKeyboardInputInterval(pause);
  }
  void type(const QString& letters) {
    QTest::keyClicks(page_->lbSkin, letters);
    // Started after the view took the time of the last key, so it never counts more.
    sinceLastKey_.start();
  }

  SkinManager skins_;
  QTabWidget pages_;
  OptionsPage* page_ = nullptr;
  QElapsedTimer sinceLastKey_;
};

TEST_F(OptionsPageTest, EveryShowingListsTheEightSkinsOnceInOrderWithNoneSelected) {
  skins_.setActiveSkin("Golden (internal)");
  for (int showing = 0; showing < 3; ++showing) {
    showOptions();
    EXPECT_EQ(listed(), builtIn());
    EXPECT_TRUE(page_->lbSkin->selectedItems().isEmpty());
    page_->lbSkin->setCurrentRow(2);  // the user picks a skin before leaving the page
    EXPECT_EQ(skins_.activeSkinName(), "Neutral2 (internal)");
  }
  // Refilling the list is no choice: the skin stays.
  showOptions();
  EXPECT_EQ(skins_.activeSkinName(), "Neutral2 (internal)");
  EXPECT_FALSE(page_->lbSkin->isSortingEnabled());
}

TEST_F(OptionsPageTest, AMouseClickAppliesTheSkinAtThatPosition) {
  showOptions();
  QListWidget* list = page_->lbSkin;
  for (int row : {6, 0, 7}) {
    const QRect item = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_EQ(skins_.activeSkinName(), skins_.internalSkinName(row));
  }
}

TEST_F(OptionsPageTest, ArrowKeysApplyEachSkinPassedOver) {
  showOptions();
  skins_.setActiveSkin("plain");
  page_->lbSkin->setFocus();

  QTest::keyClick(page_->lbSkin, Qt::Key_Down);  // the first key selects the first skin
  EXPECT_EQ(skins_.activeSkinName(), skins_.internalSkinName(0));
  for (int row = 1; row < skins_.internalSkinCount(); ++row) {
    QTest::keyClick(page_->lbSkin, Qt::Key_Down);
    EXPECT_EQ(skins_.activeSkinName(), skins_.internalSkinName(row));
  }
  for (int row = skins_.internalSkinCount() - 2; row >= 0; --row) {
    QTest::keyClick(page_->lbSkin, Qt::Key_Up);
    EXPECT_EQ(skins_.activeSkinName(), skins_.internalSkinName(row));
  }
}

TEST_F(OptionsPageTest, TypedLettersSelectByPrefixAndAPauseStartsANewSearch) {
  showOptions();
  EXPECT_EQ(QApplication::keyboardInputInterval(), 500);
  page_->lbSkin->setFocus();

  typeAfterPause("G");
  EXPECT_EQ(skins_.activeSkinName(), "Golden (internal)");
  typeAfterPause("G");
  EXPECT_EQ(skins_.activeSkinName(), "GrayPlastic (internal)");
  typeAfterPause("G");
  EXPECT_EQ(skins_.activeSkinName(), "Golden (internal)");
  typeAfterPause("O");
  EXPECT_EQ(skins_.activeSkinName(), "Office2007 Blue (internal)");
  typeAfterPause("Gr");  // two letters without a pause are one search
  EXPECT_EQ(skins_.activeSkinName(), "GrayPlastic (internal)");
  typeAfterPause("Ne");
  EXPECT_EQ(skins_.activeSkinName(), "Neutral2 (internal)");
  typeAfterPause("X");  // no name begins with it: the selection stays
  EXPECT_EQ(skins_.activeSkinName(), "Neutral2 (internal)");

  // The page's own pause on the system clock: after it, a letter starts a new search where
  // it would have ended the last one ("GO" begins no name).
  typeAfterPause("G");
  EXPECT_EQ(skins_.activeSkinName(), "Golden (internal)");
  const int pause = QApplication::keyboardInputInterval();
  ASSERT_TRUE(test::processEventsUntil([&] { return sinceLastKey_.elapsed() > pause; }));
  type("O");
  EXPECT_EQ(skins_.activeSkinName(), "Office2007 Blue (internal)");
}

TEST_F(OptionsPageTest, NoSelectionAppliesNothingAndTheCheckBoxesChangeNoSkin) {
  showOptions();
  skins_.setActiveSkin("WLM (internal)");
  page_->lbSkinClick();
  page_->cbAutoRun->click();
  page_->cbStartMinimized->click();
  page_->cbAutoMode->click();
  EXPECT_EQ(skins_.activeSkinName(), "WLM (internal)");
}

TEST(OptionsPage, GroupBoxesGrowWithThePage) {
  SkinManager skins;
  OptionsPage page(skins);
  page.resize(655, 422);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  const QRect box1 = page.sGroupBox1->geometry();
  const QRect box2 = page.sGroupBox2->geometry();
  const QRect box3 = page.sGroupBox3->geometry();
  page.resize(755, 472);
  QApplication::processEvents();
  EXPECT_EQ(page.sGroupBox1->geometry(), box1.adjusted(0, 0, 100, 50));
  EXPECT_EQ(page.sGroupBox2->geometry(), box2.adjusted(0, 0, 100, 50));
  EXPECT_EQ(page.sGroupBox3->geometry(), box3.adjusted(0, 0, 100, 50));
  EXPECT_EQ(page.lbSkin->size(), QSize(561, 189));
}

}  // namespace
}  // namespace varnel
