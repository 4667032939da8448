// SPDX-License-Identifier: GPL-3.0-or-later
// The forms as they were designed: the built widgets measured against the design's own
// figures, written down here once and independently of the forms' code, under every skin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <ostream>

#include "app/options_page.h"
#include "app/skin_manager.h"
#include "main_window_fixture.h"

// Failures name the rectangles, not their bytes.
void PrintTo(const QRect& r, std::ostream* out) {
  *out << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height();
}
void PrintTo(const QSize& s, std::ostream* out) { *out << s.width() << " x " << s.height(); }

namespace varnel {
namespace {

using test::MainWindowTest;

// The GoogleTest form of QTRY_COMPARE: the layout settles through posted events, so each
// figure is given the time it needs to come, then compared.
#define EXPECT_EQ_ONCE_SETTLED(actual, expected)                          \
  do {                                                                    \
    (void)QTest::qWaitFor([&] { return (actual) == (expected); }, 5'000); \
    EXPECT_EQ(actual, expected);                                          \
  } while (false)

struct Placed {
  const char* name;
  const char* parent;  // the widget the rectangle is counted in
  QRect rect;
  // A link's width follows the address it shows, which the design does not fix.
  bool widthFollowsText = false;
};

// The main window: the pages fill the client area between header and status bar, the
// release tables' page is 655 x 422 inside; 130 + 6 + 130 + 6 and the rest, 150, for the
// containers and their bars; each caption bar 18 high over its table.
constexpr QSize kPageInside(655, 422);
const Placed kMainWindow[] = {
    {"Panel4", "clientArea", {0, 0, 663, 25}},
    {"btnRefresh", "Panel4", {213, 0, 80, 25}},
    {"btnHelp", "Panel4", {293, 0, 80, 25}},
    {"btnAbout", "Panel4", {373, 0, 80, 25}},
    {"Label2", "Panel4", {496, 6, 72, 13}, true},
    {"Label3", "Panel4", {584, 6, 71, 13}, true},
    {"sPageControl1", "clientArea", {0, 25, 663, 450}},
    {"sStatusBar1", "clientArea", {0, 475, 663, 19}},
    {"Panel1", "tablesSplitter", {0, 0, 655, 130}},
    {"sSplitter1", "tablesSplitter", {0, 130, 655, 6}},
    {"Panel2", "tablesSplitter", {0, 136, 655, 130}},
    {"sSplitter2", "tablesSplitter", {0, 266, 655, 6}},
    {"Panel3", "tablesSplitter", {0, 272, 655, 150}},
    {"sPanel1", "Panel1", {0, 0, 655, 18}},
    {"pnReglamentCaption", "Panel2", {0, 0, 655, 18}},
    {"sPanel3", "Panel3", {0, 0, 655, 18}},
    {"TL77", "Panel1", {0, 18, 655, 112}},
    {"TLReglament", "Panel2", {0, 18, 655, 112}},
    {"TL81", "Panel3", {0, 18, 655, 132}},
};

// The options page: a group box within the page, a control within its group box.
const Placed kOptionsPage[] = {
    {"sGroupBox1", "tabOptions", {8, 8, 638, 73}},
    {"cbAutoRun", "sGroupBox1", {16, 16, 155, 19}},
    {"cbStartMinimized", "sGroupBox1", {16, 40, 103, 19}},
    {"sGroupBox3", "tabOptions", {8, 88, 638, 73}},
    {"cbAutoMode", "sGroupBox3", {16, 24, 237, 19}},
    {"sGroupBox2", "tabOptions", {9, 176, 638, 233}},
    {"Label1", "sGroupBox2", {16, 110, 43, 13}},
    {"lbSkin", "sGroupBox2", {64, 22, 561, 189}},
};

// The keyboard's order of the group boxes: the start-up options, the interface, the mode.
const char* const kOptionsTabOrder[] = {"cbAutoRun", "cbStartMinimized", "lbSkin", "cbAutoMode"};

class FormDesignTest : public MainWindowTest {
 protected:
  ~FormDesignTest() override {
    if (skins_ != nullptr) skins_->setActiveSkin(QString());
  }

  TfmMain& shownWindow() {
    TfmMain& w = makeWindow();
    skins_ = w.sSkinManager1;
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    return w;
  }

  // The page shown under the plain look first, then under every built-in skin (a skin
  // draws, it does not move), at the design size each time before the checks.
  void underEveryLook(TfmMain& w, QWidget* page, const std::function<void()>& checks) {
    QStringList looks = {QString()};
    for (int i = 0; i < skins_->internalSkinCount(); ++i) looks << skins_->internalSkinName(i);
    for (const QString& look : looks) {
      SCOPED_TRACE(look.isEmpty() ? std::string("plain") : look.toStdString());
      skins_->setActiveSkin(look);
      w.sPageControl1->setCurrentWidget(page);
      EXPECT_EQ_ONCE_SETTLED(page->size(), kPageInside);
      checks();
    }
  }

  static QWidget* named(TfmMain& w, const char* name) {
    if (w.objectName() == QLatin1String(name)) return &w;
    return w.findChild<QWidget*>(QLatin1String(name));
  }

  static void expectPlaced(TfmMain& w, const Placed& placed) {
    SCOPED_TRACE(placed.name);
    QWidget* widget = named(w, placed.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), named(w, placed.parent));
    if (placed.widthFollowsText) {
      const QRect rect(placed.rect.topLeft(), QSize(widget->width(), placed.rect.height()));
      EXPECT_EQ_ONCE_SETTLED(widget->geometry(), rect);
    } else {
      EXPECT_EQ_ONCE_SETTLED(widget->geometry(), placed.rect);
    }
  }

  SkinManager* skins_ = nullptr;
};

TEST_F(FormDesignTest, TheTablesPageAndItsContainersHaveTheirDesignSizesUnderEveryLook) {
  TfmMain& w = shownWindow();
  underEveryLook(w, w.sTabSheet1, [&] {
    for (const Placed& placed : kMainWindow) expectPlaced(w, placed);
    // The page is whole: the tab row above it, once laid out for the look, stays clear of it.
    const auto tabRowBottom = [&] { return w.sPageControl1->tabBar()->geometry().bottom(); };
    const int pageTop = w.sTabSheet1->mapTo(w.sPageControl1, QPoint(0, 0)).y();
    (void)QTest::qWaitFor([&] { return tabRowBottom() < pageTop; }, 5'000);
    EXPECT_LT(tabRowBottom(), pageTop);
  });
}

TEST_F(FormDesignTest, TheOptionsPageAndItsGroupBoxesHaveTheirDesignPlacesUnderEveryLook) {
  TfmMain& w = shownWindow();
  underEveryLook(w, w.tabOptions, [&] {
    for (const Placed& placed : kOptionsPage) expectPlaced(w, placed);
    // Seven pixels between the load options and the mode.
    EXPECT_EQ(w.tabOptions->sGroupBox3->geometry().top() -
                  w.tabOptions->sGroupBox1->geometry().bottom() - 1,
              7);
  });
}

TEST_F(FormDesignTest, TabGoesThroughTheOptionsInTheOrderOfTheirGroupBoxesAndBackTabBack) {
  TfmMain& w = shownWindow();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.isActiveWindow(); }));
  w.sPageControl1->setCurrentWidget(w.tabOptions);
  w.sPageControl1->tabBar()->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), w.sPageControl1->tabBar());

  QStringList forward;
  for (std::size_t i = 0; i < std::size(kOptionsTabOrder); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    forward << QApplication::focusWidget()->objectName();
  }
  QStringList backward;
  for (std::size_t i = 1; i < std::size(kOptionsTabOrder); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    backward.prepend(QApplication::focusWidget()->objectName());
  }
  QStringList expected;
  for (const char* name : kOptionsTabOrder) expected << QLatin1String(name);
  EXPECT_EQ(forward, expected);
  backward << expected.last();
  EXPECT_EQ(backward, expected);
}

}  // namespace
}  // namespace varnel
