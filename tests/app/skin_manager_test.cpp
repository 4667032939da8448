// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/skin_manager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QWidget>

namespace varnel {
namespace {

// Each test starts and ends with the toolkit's plain look, whatever the test did.
class SkinManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plainStyle_ = QApplication::style()->name();
    plainWindow_ = QApplication::palette().color(QPalette::Window);
  }
  // Style sheet, palette and style belong to the application, not to this fixture, so a skin left
  // active would reach the next test and its SetUp would record that skin's look as the plain one.
  void TearDown() override { skins_.setActiveSkin(QString()); }

  SkinManager skins_;
  QString plainStyle_;
  QColor plainWindow_;
};

TEST_F(SkinManagerTest, HoldsTheEightBuiltInSkinsInTheirOrder) {
  const QStringList expected = {"MacMetal (internal)",    "BlueGauze (internal)",
                                "Neutral2 (internal)",    "Office2007 Blue (internal)",
                                "Elegant (internal)",     "Golden (internal)",
                                "GrayPlastic (internal)", "WLM (internal)"};
  QStringList names;
  for (int i = 0; i < skins_.internalSkinCount(); ++i) names << skins_.internalSkinName(i);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(skins_.objectName(), "sSkinManager1");
  // The valid indexes are 0 to 7, so -1 and 8 are the nearest ones outside; both must give an
  // empty name.
  EXPECT_TRUE(skins_.internalSkinName(-1).isEmpty());
  EXPECT_TRUE(skins_.internalSkinName(8).isEmpty());
}

TEST_F(SkinManagerTest, EveryBuiltInSkinAppliesItsSheetPaletteAndStyle) {
  QStringList sheets;
  // Seeded with the plain colour, so a skin that leaves the window colour as it was fails on the
  // first pass. Skins are applied one over another, with no reset between them.
  QList<QRgb> windows = {plainWindow_.rgb()};
  for (int i = 0; i < skins_.internalSkinCount(); ++i) {
    const QString name = skins_.internalSkinName(i);
    SCOPED_TRACE(name.toStdString());
    skins_.setActiveSkin(name);
    EXPECT_EQ(skins_.activeSkinName(), name);
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    const QRgb window = QApplication::palette().color(QPalette::Window).rgb();
    EXPECT_FALSE(windows.contains(window));
    windows << window;
    EXPECT_FALSE(sheets.contains(qApp->styleSheet()));
    sheets << qApp->styleSheet();
  }
}

TEST_F(SkinManagerTest, AnUnknownNameGivesThePlainLookAndStaysTheActiveName) {
  // The empty name, a name not in the list, a wrong letter case and a leading space: names must
  // match exactly.
  for (const QString& unknown : {QString(), QString("Winter (internal)"),
                                 QString("macmetal (internal)"), QString(" WLM (internal)")}) {
    SCOPED_TRACE(unknown.toStdString());
    skins_.setActiveSkin("Golden (internal)");
    // Without a visible change here, the checks below would pass even if the unknown name reset
    // nothing.
    ASSERT_NE(QApplication::palette().color(QPalette::Window), plainWindow_);

    skins_.setActiveSkin(unknown);

    EXPECT_EQ(skins_.activeSkinName(), unknown);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::style()->name(), plainStyle_);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), plainWindow_);
  }
}

TEST_F(SkinManagerTest, AWindowAlreadyShownFollowsTheNewSkinAtOnce) {
  QWidget popUp;
  popUp.setObjectName("fmPopUp");
  popUp.resize(120, 40);
  popUp.show();
  skins_.setActiveSkin("BlueGauze (internal)");
  const QImage before = popUp.grab().toImage();

  skins_.setActiveSkin("Golden (internal)");

  // The test processes no events between the switch and this second picture, so the new look must
  // already be in place when setActiveSkin returns.
  EXPECT_NE(popUp.grab().toImage(), before);
}

}  // namespace
}  // namespace varnel
