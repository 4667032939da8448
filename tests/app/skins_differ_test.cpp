// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <cstdlib>
#include <memory>

#include "app/caption_bar.h"
#include "app/options_page.h"
#include "app/release_table_model.h"
#include "app/skin_manager.h"
#include "app/tfm_main.h"
#include "app/tfm_popup.h"
#include "infra/settings.h"
#include "page/html_parser.h"
#include "releases/popup_placement.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

// The real main window with a few rows in the 7.7 table, in a fresh directory, downloading
// nothing; and one update pop-up of it.
class SkinnedWindows : public ::testing::Test {
 protected:
  SkinnedWindows() : cwd_(dir_.path()), settings_(dir_.file("varnel.ini")) {
    MainWindowServices services;
    services.makeParser = [] { return std::make_unique<THTMLParser>(THTMLParser::NoDownload{}); };
    services.onError = [](const std::exception& error) { ADD_FAILURE() << error.what(); };
    services.writeAutostart = [](bool) {};
    window_ = std::make_unique<TfmMain>(settings_, std::move(services));
    ReleaseTable& table = window_->tables().TL77;
    for (const char* name : {"Бухгалтерский учет", "Торговля и склад", "Зарплата и кадры"}) {
      const std::size_t row = table.appendRow();
      table.setCell(row, 0, name);
      table.setCell(row, 1, "7.70.500");
      table.setCell(row, 2, "01.12.2026");
      if (row != 1) table.setCell(row, 3, "True");
    }
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));

    PopUpOffset = 0;
    TfmPopUp::setFadeStepMilliseconds(0);
    popUp_ = new TfmPopUp(window_.get());
    popUp_->ShowUpdate("Бухгалтерский учет", "14.12.2026", "7.70.567", "http://www.varnel.ru/");
  }
  ~SkinnedWindows() override { window_->sSkinManager1->setActiveSkin(QString()); }

  SkinManager& skins() { return *window_->sSkinManager1; }
  QStringList looks() {
    QStringList names = {QString()};  // the plain look of the toolkit
    for (int i = 0; i < skins().internalSkinCount(); ++i) names << skins().internalSkinName(i);
    return names;
  }

  test::TempDir dir_;
  test::CurrentDirectory cwd_;
  TSettings settings_;
  std::unique_ptr<TfmMain> window_;
  TfmPopUp* popUp_ = nullptr;
};

// The share of pixels that differ between two pictures of the same size.
double differingShare(const QImage& a, const QImage& b) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  return double(differing) / (a.width() * a.height());
}

QImage shot(QWidget* widget) {
  QApplication::processEvents();
  return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(SkinnedWindows, EveryLookOfTheMainWindowAndThePopUpIsItsOwn) {
  const QStringList names = looks();
  QList<QImage> tablesPage, optionsPage, popUp, caption;
  for (const QString& name : names) {
    skins().setActiveSkin(name);
    window_->sPageControl1->setCurrentWidget(window_->sTabSheet1);
    tablesPage << shot(window_.get());
    caption << shot(window_->captionBar);
    window_->sPageControl1->setCurrentIndex(1);
    optionsPage << shot(window_.get());
    popUp << shot(popUp_);
  }

  // Not a few stray pixels: a good part of each window changes from one look to another,
  // and the caption bar, the first thing the eye meets, changes with it.
  for (int i = 0; i < names.size(); ++i) {
    for (int j = i + 1; j < names.size(); ++j) {
      SCOPED_TRACE(("'" + names[i] + "' / '" + names[j] + "'").toStdString());
      EXPECT_GT(differingShare(tablesPage[i], tablesPage[j]), 0.2);
      EXPECT_GT(differingShare(optionsPage[i], optionsPage[j]), 0.2);
      EXPECT_GT(differingShare(popUp[i], popUp[j]), 0.2);
      EXPECT_GT(differingShare(caption[i], caption[j]), 0.5);
    }
  }
}

// The pop-up colours its values blue and its link itself; no skin may paint over that.
TEST_F(SkinnedWindows, PopUpTextColoursSurviveEverySkin) {
  const QColor blue(0, 0, 255);
  for (const QString& name : looks()) {
    SCOPED_TRACE(name.toStdString());
    skins().setActiveSkin(name);
    const QImage product = shot(popUp_->lbProduct);
    EXPECT_TRUE(product.pixelColor(0, 0).isValid());
    bool hasBlue = false;
    for (int y = 0; y < product.height() && !hasBlue; ++y)
      for (int x = 0; x < product.width() && !hasBlue; ++x)
        hasBlue = product.pixelColor(x, y) == blue;
    EXPECT_TRUE(hasBlue);
    EXPECT_EQ(popUp_->lbDate->palette().color(QPalette::WindowText), blue);

    popUp_->lbLinkMouseMove();
    EXPECT_EQ(popUp_->lbLink->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(popUp_->lbLink->font().underline());
    popUp_->lbLinkMouseLeave();
    EXPECT_EQ(popUp_->lbLink->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_FALSE(popUp_->lbLink->font().underline());
  }
}

// Changing skins back and forth must leave every control in the font its window gave it,
// inherited fonts included (the check boxes of the options page inherit the window's).
TEST_F(SkinnedWindows, ControlsKeepTheirFontsThroughChangesOfSkin) {
  skins().setActiveSkin(skins().internalSkinName(0));
  QList<QPair<QPointer<QWidget>, QFont>> fonts;
  for (QWidget* widget : QApplication::allWidgets()) {
    // The program's own controls; the toolkit's inner helpers draw no text.
    if (!widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_")) {
      fonts.append({widget, widget->font()});
    }
  }
  const QFont checkBoxFont = window_->tabOptions->cbAutoRun->font();
  ASSERT_EQ(checkBoxFont.pointSize(), 8);

  for (int round = 0; round < 2; ++round) {
    for (const QString& name : looks()) skins().setActiveSkin(name);
  }
  skins().setActiveSkin(skins().internalSkinName(0));

  EXPECT_EQ(window_->tabOptions->cbAutoRun->font(), checkBoxFont);
  for (const auto& [widget, font] : fonts) {
    if (widget.isNull()) continue;
    SCOPED_TRACE(widget->objectName().toStdString() + " " + widget->metaObject()->className());
    EXPECT_EQ(widget->font(), font);
  }
}

// Pixels of two pictures of the same size that differ plainly, not by a shade.
int plainlyDifferingPixels(const QImage& a, const QImage& b) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y);
      const QColor q = b.pixelColor(x, y);
      differing += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                       std::abs(p.blue() - q.blue()) >
                   90;
    }
  }
  return differing;
}

// Whichever control has the keyboard focus is marked so that the eye finds it, in every skin
// and whatever the mouse did last: at least half a frame of plainly different pixels.
TEST_F(SkinnedWindows, TheKeyboardFocusIsVisibleInEveryLook) {
  TfmMain& w = *window_;
  w.TL77->setCurrentIndex(w.TL77Model->index(1, 0));
  const std::pair<QWidget*, int> controls[] = {
      {w.btnRefresh, 0},
      {w.Label2, 0},
      {w.sPageControl1->tabBar(), 0},
      {w.TL77, 0},
      {w.captionBar->captionClose, 0},
      {w.tabOptions->cbAutoRun, 1},
      {w.tabOptions->lbSkin, 1},
      {popUp_->lbLink, -1},
  };
  const QString saveTo = qEnvironmentVariable("VARNEL_FOCUS_PICTURES");
  for (int skin = 0; skin < skins().internalSkinCount(); ++skin) {
    const QString name = skins().internalSkinName(skin);
    skins().setActiveSkin(name);
    for (const auto& [control, page] : controls) {
      SCOPED_TRACE((name + " " + control->objectName() + " " + control->metaObject()->className())
                       .toStdString());
      if (page >= 0) w.sPageControl1->setCurrentIndex(page);
      QWidget* window = control->window();
      QApplication::setActiveWindow(window);
      ASSERT_TRUE(window->isActiveWindow());
      // The focus elsewhere in the same window first.
      QWidget* elsewhere = w.btnRefresh;
      if (control == w.btnRefresh) elsewhere = w.btnHelp;
      if (window == popUp_) elsewhere = popUp_->captionBar->captionClose;
      elsewhere->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(elsewhere->hasFocus());
      const QImage without = shot(control);
      control->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(control->hasFocus());
      const QImage with = shot(control);
      if (!saveTo.isEmpty()) {
        const QString stem = saveTo + "/" + QString(name).remove(' ') + "-" + control->objectName();
        without.save(stem + "-0.png");
        with.save(stem + "-1.png");
      }
      EXPECT_GE(plainlyDifferingPixels(without, with), control->width() + control->height());
    }
  }
}

}  // namespace
}  // namespace varnel
