// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "app/caption_bar.h"
#include "app/popup_notifier.h"
#include "app/tfm_popup.h"
#include "app/url_opener.h"
#include "releases/popup_placement.h"
#include "widget_events.h"

// Failures show the texts, not their bytes.
static void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace varnel {
namespace {

class PopUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PopUpOffset = 0;
    setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
  }
  void TearDown() override {
    setUrlOpener([](const QUrl&) {});
  }

  std::vector<QUrl> opened;
};

TEST_F(PopUpTest, ElevenPlacementsOnA1040HighWorkAreaStackUpwardsThenStartOver) {
  const int expectedTops[] = {937, 834, 731, 628, 525, 422, 319, 216, 113, 10, 937};
  for (int top : expectedTops) {
    const PopUpPlace place = placePopUp(1280, 1040, 366, 103);
    EXPECT_EQ(place.top, top);
    EXPECT_EQ(place.left, 1280 - 366);
  }
}

TEST_F(PopUpTest, ARealPopUpIsPlacedAtTheWorkAreasLowerRightAndTheNextDirectlyAbove) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TfmPopUp first(nullptr);
  TfmPopUp second(nullptr);
  EXPECT_EQ(first.size(), QSize(366, 103));
  EXPECT_EQ(first.pos(), QPoint(area.width() - 366, area.height() - 103));
  EXPECT_EQ(second.pos(), QPoint(area.width() - 366, area.height() - 206));
  // Closing the first does not free its place.
  first.show();
  first.close();
  TfmPopUp third(nullptr);
  EXPECT_EQ(third.pos().y(), area.height() - 309);
}

TEST_F(PopUpTest, IsAFramelessStayOnTopWindowWithACentredCaptionAndOnlyACloseButton) {
  TfmPopUp popUp(nullptr);
  EXPECT_EQ(popUp.objectName(), "fmPopUp");
  EXPECT_TRUE(popUp.isWindow());
  EXPECT_TRUE(popUp.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(popUp.windowFlags() & Qt::FramelessWindowHint);
  auto* bar = popUp.findChild<CaptionBar*>("captionBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->captionTitle->text(), "Доступны обновления !");
  EXPECT_EQ(popUp.windowTitle(), "Доступны обновления !");
  EXPECT_NE(popUp.findChild<QToolButton*>("captionClose"), nullptr);
  EXPECT_EQ(popUp.findChild<QToolButton*>("captionMinimize"), nullptr);
  EXPECT_EQ(popUp.findChild<QToolButton*>("tsMinimizeToTray"), nullptr);
  // The title stands in the middle of the bar.
  popUp.show();
  const QRect title = bar->captionTitle->geometry();
  EXPECT_NEAR(title.center().x(), bar->width() / 2, 12);
  // Its labels lie under the bar.
  EXPECT_EQ(popUp.clientArea->y(), bar->height());
}

TEST_F(PopUpTest, LabelsStandWhereTheFormPutsThemInTheirFonts) {
  TfmPopUp popUp(nullptr);
  const QColor windowText = QPalette().color(QPalette::WindowText);
  const QColor blue(0, 0, 255);
  struct Expected {
    QLabel* label;
    QPoint pos;
    QString text;
    bool bold;
    QColor colour;
  };
  const Expected cases[] = {
      {popUp.Label1, {8, 5}, "Продукт :", true, windowText},
      {popUp.Label2, {8, 21}, "Дата :", true, windowText},
      {popUp.Label3, {8, 38}, "Релиз :", true, windowText},
      {popUp.lbProduct, {72, 5}, "Продукт", true, blue},
      {popUp.lbDate, {72, 23}, "Дата", true, blue},
      {popUp.lbRelease, {72, 39}, "Релиз", true, blue},
      {popUp.lbLink, {8, 54}, "#link#", false, windowText},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.label->objectName().toStdString());
    EXPECT_EQ(e.label->parentWidget(), popUp.clientArea);
    EXPECT_EQ(e.label->pos(), e.pos);
    EXPECT_EQ(e.label->text(), e.text);
    EXPECT_EQ(e.label->font().family(), "MS Sans Serif");
    EXPECT_EQ(e.label->font().pixelSize(), 12);
    EXPECT_EQ(e.label->font().bold(), e.bold);
    EXPECT_EQ(e.label->palette().color(QPalette::WindowText), e.colour);
  }
  EXPECT_EQ(popUp.lbLink->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(PopUpTest, ShowUpdateFillsTheLabelsUnchangedAndEndsFadedInTo225) {
  TfmPopUp popUp(nullptr);
  const QString longName = QString("Бухгалтерия предприятия <b>КОРП</b> ").repeated(4);
  popUp.ShowUpdate(longName, "01.02.2008", "7.70.481", " ");
  EXPECT_TRUE(popUp.isVisible());
  EXPECT_EQ(popUp.lbProduct->text(), longName);
  EXPECT_EQ(popUp.lbDate->text(), "01.02.2008");
  EXPECT_EQ(popUp.lbRelease->text(), "7.70.481");
  EXPECT_EQ(popUp.lbLink->text(), " ");
  EXPECT_EQ(popUp.lbProduct->textFormat(), Qt::PlainText);
  EXPECT_DOUBLE_EQ(popUp.windowOpacity(), 225 / 255.0);
  // The label grows with its text, the window does not.
  EXPECT_GT(popUp.lbProduct->width(), 366);
  EXPECT_EQ(popUp.size(), QSize(366, 103));
  // And shrinks again for a short one.
  popUp.ShowUpdate("A", "B", "C", "D");
  EXPECT_LT(popUp.lbProduct->width(), 60);
}

TEST_F(PopUpTest, EventsRunDuringTheFade) {
  TfmPopUp popUp(nullptr);
  double opacitySeen = -1;
  QTimer::singleShot(0, &popUp, [&] { opacitySeen = popUp.windowOpacity(); });
  popUp.ShowUpdate("p", "d", "r", "l");
  EXPECT_GT(opacitySeen, 0.0);
  EXPECT_LT(opacitySeen, 225 / 255.0);
}

TEST_F(PopUpTest, LinkTurnsRedAndUnderlinedUnderTheMouseAndBlackAndPlainAfter) {
  TfmPopUp popUp(nullptr);
  popUp.show();
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), popUp.lbLink->mapToGlobal(QPointF(1, 1)));
  QCoreApplication::sendEvent(popUp.lbLink, &enter);
  EXPECT_EQ(popUp.lbLink->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(popUp.lbLink->font().underline());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(popUp.lbLink, &leave);
  EXPECT_EQ(popUp.lbLink->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_FALSE(popUp.lbLink->font().underline());
  EXPECT_FALSE(popUp.lbLink->font().bold());
  EXPECT_EQ(popUp.lbLink->font().family(), "MS Sans Serif");
}

TEST_F(PopUpTest, AClickOpensOnlyWebAddresses) {
  struct Case {
    const char* link;
    bool opens;
  };
  const Case cases[] = {
      {"http://www.1c.ru/rus/partners/training/edu/news.jsp?id=1", true},
      {"https://v8.1c.ru/", true},
      {"HTTP://WWW.1C.RU/", true},
      {" ", false},
      {"", false},
      {"http://", false},
      {"www.1c.ru/news", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://ftp.1c.ru/", false},
      {"C:\\Windows\\notepad.exe", false},
      // User information would hide the real host behind the one it names.
      {"http://www.varnel.ru@evil.example/", false},
      {"http://user:secret@www.1c.ru/", false},
  };
  TfmPopUp popUp(nullptr);
  popUp.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    opened.clear();
    popUp.ShowUpdate("p", "d", "r", c.link);
    test::click(popUp.lbLink);
    if (c.opens) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0], QUrl(c.link));
    } else {
      EXPECT_TRUE(opened.empty());
    }
  }
}

TEST_F(PopUpTest, PageTextsAreShownAsTheyWillActAndWithoutDirectionControls) {
  TfmPopUp popUp(nullptr);
  popUp.show();
  // U+202E would turn the release into "pdf.exe 3.2.1".
  popUp.ShowUpdate("\u202AБухгалтерия\u202C", "\u206601.02.2008\u2069", "\u202E1.2.3 exe.fdp",
                   "http://www.1c.ru/\u202Enews");
  EXPECT_EQ(popUp.lbProduct->text(), "Бухгалтерия");
  EXPECT_EQ(popUp.lbDate->text(), "01.02.2008");
  EXPECT_EQ(popUp.lbRelease->text(), "1.2.3 exe.fdp");
  EXPECT_EQ(popUp.lbLink->text(), "http://www.1c.ru/news");

  // An address reads as the page wrote it, in its own letters, and a click opens what the
  // label shows. A look-alike host ("е" is Cyrillic among Latin letters) shows the host
  // that will really be opened, in punycode; what can't be seen stays encoded.
  struct Case {
    QString link;
    QString shown;
    std::optional<QByteArray> opened;  // as it goes to the browser
  };
  const Case cases[] = {
      {"http://www.varn\u0435l.ru/", "http://www.xn--varnl-2we.ru/",
       "http://www.xn--varnl-2we.ru/"},
      {"http://varn\u0435l.\u0440\u0444/", "http://xn--varnl-2we.xn--p1ai/",
       "http://xn--varnl-2we.xn--p1ai/"},
      {"https://пример.рф/upd?id=1", "https://пример.рф/upd?id=1",
       "https://xn--e1afmkfd.xn--p1ai/upd?id=1"},
      {"https://xn--e1afmkfd.xn--p1ai/", "https://пример.рф/", "https://xn--e1afmkfd.xn--p1ai/"},
      {"http://www.1c.ru/%D0%BE%D1%82%D1%87%D0%B5%D1%82/"
       "%D1%84%D0%B0%D0%B9%D0%BB.zip?%D0%B3=1#%D1%8F",
       "http://www.1c.ru/отчет/файл.zip?г=1#я",
       "http://www.1c.ru/%D0%BE%D1%82%D1%87%D0%B5%D1%82/"
       "%D1%84%D0%B0%D0%B9%D0%BB.zip?%D0%B3=1#%D1%8F"},
      {"http://www.1c.ru/отчет/", "http://www.1c.ru/отчет/",
       "http://www.1c.ru/%D0%BE%D1%82%D1%87%D0%B5%D1%82/"},
      // A blank, a direction control, a non-breaking space, an encoded slash, a byte that
      // is no UTF-8.
      {"http://www.1c.ru:8080/a%20b/%2F%E2%80%AEexe.%C2%A0%D1%8F%FF",
       "http://www.1c.ru:8080/a%20b/%2F%E2%80%AEexe.%C2%A0я%FF",
       "http://www.1c.ru:8080/a%20b/%2F%E2%80%AEexe.%C2%A0%D1%8F%FF"},
      {"http://www.varnel.ru/table_renew/", "http://www.varnel.ru/table_renew/",
       "http://www.varnel.ru/table_renew/"},
      {"http://[::1]:8080/", "http://[::1]:8080/", "http://[::1]:8080/"},
      // Not opened, and shown as the page gave it.
      {"http://www.varnel.ru@evil.example/", "http://www.varnel.ru@evil.example/", std::nullopt},
      {" ", " ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link.toStdString());
    opened.clear();
    popUp.ShowUpdate("p", "d", "r", c.link);
    EXPECT_EQ(popUp.lbLink->text(), c.shown);
    test::click(popUp.lbLink);
    if (c.opened) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].toEncoded(), *c.opened);
    } else {
      EXPECT_TRUE(opened.empty());
    }
  }
}

TEST_F(PopUpTest, ClosingHidesAndTheOwnerDestroysIt) {
  auto owner = std::make_unique<QWidget>();
  QPointer<TfmPopUp> popUp = new TfmPopUp(owner.get());
  popUp->ShowUpdate("p", "d", "r", "l");
  EXPECT_TRUE(popUp->isWindow());
  popUp->captionBar->captionClose->click();
  QCoreApplication::processEvents();
  ASSERT_FALSE(popUp.isNull());
  EXPECT_FALSE(popUp->isVisible());
  owner.reset();
  EXPECT_TRUE(popUp.isNull());
}

TEST_F(PopUpTest, TheKeyboardStartsOnTheLinkWhichEnterOpensAndEscapeCloses) {
  auto owner = std::make_unique<QWidget>();
  QPointer<TfmPopUp> popUp = new TfmPopUp(owner.get());
  popUp->ShowUpdate("Бухгалтерия", "14.02.2008", "1.6.5.2", "https://v8.1c.ru/");
  QApplication::setActiveWindow(popUp);
  ASSERT_TRUE(popUp->isActiveWindow());
  EXPECT_EQ(QApplication::focusWidget(), popUp->lbLink);

  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool opens;
  } keys[] = {
      {"Return", Qt::Key_Return, Qt::NoModifier, true},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
      {"Space", Qt::Key_Space, Qt::NoModifier, true},
      {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false},
      {"a letter", Qt::Key_A, Qt::NoModifier, false},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    opened.clear();
    QTest::keyClick(popUp->lbLink, k.key, k.modifiers);
    ASSERT_EQ(opened.size(), k.opens ? 1u : 0u);
    if (k.opens) {
      EXPECT_EQ(opened[0], QUrl("https://v8.1c.ru/"));
    }
  }
  // Through the same check as a click: a row without a link opens nothing.
  popUp->ShowUpdate("p", "d", "r", " ");
  opened.clear();
  QTest::keyClick(popUp->lbLink, Qt::Key_Return);
  EXPECT_TRUE(opened.empty());

  // Tab goes on to the close button and back.
  QTest::keyClick(popUp->lbLink, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), popUp->captionBar->captionClose);
  QTest::keyClick(popUp->captionBar->captionClose, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), popUp->lbLink);

  // Escape, wherever the focus is, closes it as the close button does: hidden, not gone.
  QTest::keyClick(popUp->lbLink, Qt::Key_Escape);
  QCoreApplication::processEvents();
  ASSERT_FALSE(popUp.isNull());
  EXPECT_FALSE(popUp->isVisible());
}

TEST_F(PopUpTest, ScreenReadersSeeAWindowWithTheNewsAndALinkTheyCanPress) {
  TfmPopUp popUp(nullptr);
  popUp.ShowUpdate("Бухгалтерия", "14.02.2008", "1.6.5.2", "https://v8.1c.ru/");
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&popUp);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), "Доступны обновления !");
  EXPECT_EQ(window->text(QAccessible::Description),
            "Продукт : Бухгалтерия, Дата : 14.02.2008, Релиз : 1.6.5.2");

  QAccessibleInterface* link = QAccessible::queryAccessibleInterface(popUp.lbLink);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->role(), QAccessible::Link);
  EXPECT_EQ(link->text(QAccessible::Name), "Страница релиза");
  // The address itself, as it will be opened.
  EXPECT_EQ(link->text(QAccessible::Description), "https://v8.1c.ru/");
  EXPECT_TRUE(link->state().focusable);
  ASSERT_NE(link->actionInterface(), nullptr);
  link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl("https://v8.1c.ru/"));
}

TEST_F(PopUpTest, NotifierShowsANewPopUpOwnedByItsOwnerForEachChange) {
  QWidget owner;
  PopUpNotifier notifier(&owner);
  notifier.showUpdate("Зарплата и кадры", "15.03.2008", "7.70.270", "http://x.ru/1");
  notifier.showUpdate("Торговля", "16.03.2008", "7.70.101", " ");
  const auto popUps = owner.findChildren<TfmPopUp*>();
  ASSERT_EQ(popUps.size(), 2);
  EXPECT_EQ(popUps[0]->lbProduct->text(), "Зарплата и кадры");
  EXPECT_EQ(popUps[0]->lbDate->text(), "15.03.2008");
  EXPECT_EQ(popUps[0]->lbRelease->text(), "7.70.270");
  EXPECT_EQ(popUps[0]->lbLink->text(), "http://x.ru/1");
  EXPECT_EQ(popUps[1]->lbProduct->text(), "Торговля");
  EXPECT_TRUE(popUps[1]->isVisible());
  EXPECT_EQ(popUps[1]->y(), popUps[0]->y() - 103);
}

}  // namespace
}  // namespace varnel
