// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>

#include "accessible_names.h"
#include "app/skin_manager.h"
#include "app/tfm_help.h"

namespace varnel {
namespace {

// The program's help texts, one entry per line.
QStringList helpLines(int block) { return helpText(block).split('\n'); }

// Collects one string per text block. A block is a paragraph, so a line that the memo wraps on
// screen still counts once and the list compares with helpLines() entry by entry. An empty
// document has one empty block, which matches what split() gives for an empty text.
QStringList linesOf(const QPlainTextEdit* memo) {
  QStringList lines;
  for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}

// Runs the help window modally; `whileOpen` sees it, and the window is closed after it.
void withHelpOpen(const std::function<void(TfmHelp&)>& whileOpen, QWidget* owner = nullptr) {
  bool ran = false;
  // Queued before the blocking call below, so the checks run inside the window's own modal event
  // loop, while showHelpWindow() has not yet returned.
  QTimer::singleShot(0, [&] {
    ran = true;
    ASSERT_NE(fmHelp, nullptr);
    // The guarded pointer turns null if `whileOpen` destroys the window, and the close below is
    // then skipped instead of reaching a deleted object.
    QPointer<TfmHelp> window = fmHelp;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    whileOpen(*window);
    if (window) window->close();
  });
  showHelpWindow(owner);
  // Without this, a showHelpWindow() that returned at once would skip the checks in `whileOpen`
  // and the test would still pass.
  EXPECT_TRUE(ran);
  EXPECT_EQ(fmHelp, nullptr);
}

TEST(HelpWindow, ShowsTheFixedWindowModallyAndDestroysItAfterwards) {
  // Kept outside the callback, so that the destruction can be seen after showHelpWindow() has
  // returned.
  QPointer<TfmHelp> shown;
  withHelpOpen([&](TfmHelp& help) {
    shown = &help;
    EXPECT_EQ(QApplication::activeModalWidget(), &help);
    EXPECT_EQ(help.objectName(), "fmHelp");
    EXPECT_EQ(help.windowTitle(), "Справка");
    EXPECT_EQ(help.size(), QSize(647, 490));
    // Equal least and greatest sizes are what keeps the user from resizing the window.
    EXPECT_EQ(help.minimumSize(), help.maximumSize());
    EXPECT_FALSE(help.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(linesOf(help.Memo1), helpLines(1));
    EXPECT_EQ(linesOf(help.Memo2), helpLines(2));
    EXPECT_EQ(linesOf(help.Memo3), helpLines(3));
    EXPECT_EQ(help.Image1->geometry(), QRect(8, 112, 620, 133));
    EXPECT_EQ(help.Image2->geometry(), QRect(152, 328, 366, 103));
  });
  EXPECT_TRUE(shown.isNull());
}

TEST(HelpWindow, TypedTextIsGoneAtTheNextShowing) {
  withHelpOpen([](TfmHelp& help) {
    help.Memo1->setFocus();
    QTest::keyClicks(help.Memo1, "my note");
    QTest::keyClick(help.Memo1, Qt::Key_Tab);  // Tab moves on to the next text block
    EXPECT_TRUE(help.Memo2->hasFocus());
    QTest::keyClicks(help.Memo2, "more");
    EXPECT_TRUE(help.Memo1->toPlainText().contains("my note"));
    EXPECT_FALSE(help.Memo1->isReadOnly());
  });
  // A second window is opened here. Whole texts are compared, so a single character left from the
  // first showing would fail.
  withHelpOpen([](TfmHelp& help) {
    EXPECT_EQ(linesOf(help.Memo1), helpLines(1));
    EXPECT_EQ(linesOf(help.Memo2), helpLines(2));
  });
}

TEST(HelpWindow, EscapeClosesItAndScreenReadersFindItsPartsByName) {
  QPointer<TfmHelp> shown;
  withHelpOpen([&](TfmHelp& help) {
    shown = &help;
    test::expectAccessibleNames({
        {&help, "Справка"},
        {help.Memo1, "Справка, часть 1"},
        {help.Memo2, "Справка, часть 2"},
        {help.Memo3, "Справка, часть 3"},
        {help.Image1, "Снимок вкладки «Обновления» с таблицами обновлений"},
        {help.Image2, "Снимок всплывающего окна об обновлении"},
    });
    EXPECT_EQ(QAccessible::queryAccessibleInterface(help.Image1)->role(), QAccessible::Graphic);
    help.Memo2->setFocus();
    // The key goes to the focused text block, not to the window, so it has to get through an
    // editable control to close the help.
    QTest::keyClick(help.Memo2, Qt::Key_Escape);
    // Checked before withHelpOpen() makes its own close() call, so it was Escape that hid the
    // window.
    EXPECT_FALSE(help.isVisible());
  });
  EXPECT_TRUE(shown.isNull());
}

TEST(HelpWindow, AnOwnerDestroyedWhileTheWindowIsOpenLeavesNoDanglingWindow) {
  auto* owner = new QWidget;
  owner->show();
  // The checks that matter are in withHelpOpen(): the modal loop must end and fmHelp must be null,
  // although the owner went away from within that loop.
  withHelpOpen([&](TfmHelp&) { delete owner; }, owner);
}

TEST(HelpWindow, KeepsItsOwnBackgroundUnderASkin) {
  SkinManager skins;
  skins.setActiveSkin("Elegant (internal)");
  withHelpOpen([](TfmHelp& help) {
    const QImage shot = help.grab().toImage();
    // Image1 starts at (8, 112), so this point is 4 pixels left of it and 8 above.
    EXPECT_EQ(shot.pixelColor(4, 104), QColor(240, 251, 255));    // between Memo1 and Image1
    // Image2 covers x from 152 to 517 and y from 328 to 430, so this point lies beyond it both
    // ways.
    EXPECT_EQ(shot.pixelColor(640, 440), QColor(240, 251, 255));  // right of Image2
  });
  skins.setActiveSkin(QString());
}

// The pictures are 24-bit RGB PNG files without alpha, of the sizes the window is laid out for.
TEST(HelpWindow, PicturesAreTwentyFourBitImagesOfTheirSizes) {
  const struct {
    const char* resource;
    QSize size;
  } pictures[] = {{kHelpTablesPicture, {620, 133}}, {kHelpPopUpPicture, {366, 103}}};
  withHelpOpen([](TfmHelp&) {});  // loads the resources of the help window
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.resource);
    QFile file(picture.resource);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    // The bytes at 24 and 25 are read below. They follow the 8-byte signature, the 8 bytes of
    // chunk length and type, and two 4-byte sizes: 8 + 8 + 8 = 24.
    ASSERT_GT(png.size(), 26);
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(png.at(24), 8);  // bits per channel
    EXPECT_EQ(png.at(25), 2);  // colour type: RGB, no alpha, no palette
    const QImage image = QImage::fromData(png);
    EXPECT_EQ(image.size(), picture.size);
    EXPECT_FALSE(image.hasAlphaChannel());
    // A picture of the program, not a blank: many distinct colours.
    QSet<QRgb> colours;
    // Every third pixel both ways is enough: 207 x 45 samples for the 620 x 133 picture.
    for (int y = 0; y < image.height(); y += 3)
      for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
  }
}

}  // namespace
}  // namespace varnel
