// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tfm_help.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

#include "app/widget_helpers.h"

// Builds the modal help window from fixed texts and two pictures compiled in as resources, all
// placed at absolute pixel positions. showHelpWindow creates the dialog, publishes it in fmHelp
// while it is open and destroys it afterwards; the constructor registers the resources, then fills
// the window through the two make helpers. The registration stands outside the namespace because
// Q_INIT_RESOURCE can't be used inside one.
static void initHelpResources() { Q_INIT_RESOURCE(help); }

namespace varnel {

TfmHelp* fmHelp = nullptr;

const char* const kHelpTablesPicture = ":/help/release_tables.png";
const char* const kHelpPopUpPicture = ":/help/update_popup.png";

namespace {

constexpr const char* kHelpCaption = "Справка";

// Each line as the user reads it, trailing blanks and all.
constexpr const char* kText1[] = {
    "После первого запуска, программа готова к работе, от пользователя требуется только ",
    "выбратьпрограммные продукты, за обновлением которых нужно следить.",
    "Сделать это можно на вкладке «Обновления», поставив метки, в позициях, ",
    "которые должны обновляться.Обратите внимание, после установления «галочки», вы ",
    "должны покинуть данную ячейку, тем самым подтвердив свой выбор, иначе состояние ",
    "флажка не будет сохранено.Изминения вступают в силу после перезагрузки.",
};
constexpr const char* kText2[] = {
    "После данных действий программа будет автоматически следить за отмеченными ",
    "продуктами, и при наличии их обновлений пользователь будет уведомлен",
    "появлением всплывающего окна,с информацией, о новых изминениях:",
};
constexpr const char* kText3[] = {
    "При помощи клика по ссылке, из всплывающего окна, вы можете перейти на страницу с ",
    "подробной информацией о данном обновлении.",
};

// What screen readers call the text blocks and the pictures.
constexpr const char* kTextBlockName = "Справка, часть %1";
constexpr const char* kTablesPictureName = "Снимок вкладки «Обновления» с таблицами обновлений";
constexpr const char* kPopUpPictureName = "Снимок всплывающего окна об обновлении";

constexpr QSize kClientSize(647, 490);
const QColor kBackground(240, 251, 255);

// N is deduced from the array, so lines can be added without keeping a count. The separator goes
// only between lines: three lines give two '\n' and none at the end.
template <std::size_t N>
QString joinLines(const char* const (&lines)[N]) {
  QStringList joined;
  for (const char* line : lines) joined << QString::fromUtf8(line);
  return joined.join('\n');
}

QPlainTextEdit* makeTextBlock(QWidget* parent, const char* name, const QString& text,
                              const QRect& geometry) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setGeometry(geometry);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setFont(formFont8(true));
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // With both scroll bars off, the geometry has to hold the whole wrapped text; a longer text
  // needs a taller block and the items below it moved down.
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the next block instead of being taken as text input.
  memo->setTabChangesFocus(true);
  QPalette palette = memo->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  memo->setPalette(palette);
  memo->setPlainText(text);
  return memo;
}

QLabel* makePicture(QWidget* parent, const char* name, const char* resource, QPoint topLeft,
                    const char* accessibleName) {
  auto* image = new QLabel(parent);
  image->setObjectName(name);
  image->setAccessibleName(QString::fromUtf8(accessibleName));
  // The label takes its size from the picture, so a remade picture changes the layout: Image1
  // starts at y 112 and Memo2 at 264, which leaves it 152 pixels of height before they overlap.
  const QPixmap picture(QString::fromLatin1(resource));
  image->setPixmap(picture);
  image->setGeometry(QRect(topLeft, picture.size()));
  return image;
}

}  // namespace

QString helpText(int block) {
  switch (block) {
    case 1:
      return joinLines(kText1);
    case 2:
      return joinLines(kText2);
    case 3:
      return joinLines(kText3);
    // Any other number gives a null string, not an error.
    default:
      return QString();
  }
}

TfmHelp::TfmHelp(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  // Has to come before makePicture, which loads from :/help/; an unregistered resource would give
  // a null pixmap and an empty label.
  initHelpResources();
  // The style sheet below selects the window by this object name, so the two must change together.
  setObjectName("fmHelp");
  setWindowTitle(QString::fromUtf8(kHelpCaption));
  setFont(formFont8(false));
  // The children are placed for this size: Memo3 ends at 448 + 33 = 481 of 490 pixels.
  setFixedSize(kClientSize);
  // Its own sheet, so that no skin paints over the help window's fixed colour.
  setStyleSheet(QStringLiteral("QDialog#fmHelp { background-color: %1; }").arg(kBackground.name()));

  Memo1 = makeTextBlock(this, "Memo1", helpText(1), QRect(8, 8, 625, 89));
  Image1 = makePicture(this, "Image1", kHelpTablesPicture, QPoint(8, 112), kTablesPictureName);
  Memo2 = makeTextBlock(this, "Memo2", helpText(2), QRect(8, 264, 625, 49));
  Image2 = makePicture(this, "Image2", kHelpPopUpPicture, QPoint(152, 328), kPopUpPictureName);
  Memo3 = makeTextBlock(this, "Memo3", helpText(3), QRect(8, 448, 625, 33));
  // Raised before use, so the accessible names are numbered from 1, like the blocks of helpText.
  int block = 0;
  for (QPlainTextEdit* memo : {Memo1, Memo2, Memo3}) {
    memo->setAccessibleName(QString::fromUtf8(kTextBlockName).arg(++block));
  }
  setTabOrder(Memo1, Memo2);
  setTabOrder(Memo2, Memo3);

  centreOnPrimaryScreen(*this);
}

void showHelpWindow(QWidget* owner) {
  // Clears the reference and destroys the window on every way out, exceptions included.
  struct Cleanup {
    // Turns null by itself if the window is destroyed earlier, for instance along with its owner
    // while exec runs; the delete then does nothing instead of freeing it twice.
    QPointer<TfmHelp> window;
    ~Cleanup() {
      fmHelp = nullptr;
      delete window.data();
    }
  } cleanup;
  cleanup.window = new TfmHelp(owner);
  fmHelp = cleanup.window.data();
  // Runs its own event loop and returns once the dialog closes; only then does the cleanup destroy
  // the window.
  fmHelp->exec();
}

}  // namespace varnel
