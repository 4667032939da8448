// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tfm_popup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <optional>

#include "app/accessible_roles.h"
#include "app/caption_bar.h"
#include "app/display_platform.h"
#include "app/shown_text.h"
#include "app/url_opener.h"
#include "app/widget_helpers.h"
#include "releases/popup_placement.h"

namespace varnel {
namespace {

// The pop-up's own texts.
constexpr const char* kCaption = "Доступны обновления !";
constexpr const char* kProductHeading = "Продукт :";
constexpr const char* kDateHeading = "Дата :";
constexpr const char* kReleaseHeading = "Релиз :";
constexpr const char* kProductPlaceholder = "Продукт";
constexpr const char* kDatePlaceholder = "Дата";
constexpr const char* kReleasePlaceholder = "Релиз";
constexpr const char* kLinkPlaceholder = "#link#";
constexpr const char* kLinkAccessibleName = "Страница релиза";

constexpr int kFontPixelSize = 12;
const QColor kValueColour(0, 0, 255);
const QColor kLinkHoverColour(255, 0, 0);
const QColor kLinkPlainColour(0, 0, 0);

int& fadeStep() {
  static int milliseconds = 5;
  return milliseconds;
}

QFont labelFont(bool bold) {
  QFont font = formFont();
  font.setPixelSize(kFontPixelSize);
  font.setBold(bold);
  return font;
}

void setTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

void setLabelText(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}

}  // namespace

TfmPopUp::TfmPopUp(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  installAccessibleRoles();
  setObjectName(QStringLiteral("fmPopUp"));
  const QString caption = QString::fromUtf8(kCaption);
  setWindowTitle(caption);
  setFixedSize(kOuterWidth, kOuterHeight);

  captionBar = new CaptionBar(caption, CaptionBar::Kind::PopUp, this);
  captionBar->setGeometry(0, 0, kOuterWidth, CaptionBar::kHeight);
  clientArea = new QWidget(this);
  clientArea->setObjectName(QStringLiteral("popUpClient"));
  clientArea->setGeometry(0, CaptionBar::kHeight, kOuterWidth, kOuterHeight - CaptionBar::kHeight);

  auto setUp = [](auto* label, const char* name, int left, int top, const char* text, bool bold) {
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(labelFont(bold));
    label->move(left, top);
    setLabelText(label, QString::fromUtf8(text));
    return label;
  };
  auto makeLabel = [this, setUp](const char* name, int left, int top, const char* text, bool bold) {
    return setUp(new QLabel(clientArea), name, left, top, text, bold);
  };
  Label1 = makeLabel("Label1", 8, 5, kProductHeading, true);
  Label2 = makeLabel("Label2", 8, 21, kDateHeading, true);
  Label3 = makeLabel("Label3", 8, 38, kReleaseHeading, true);
  lbProduct = makeLabel("lbProduct", 72, 5, kProductPlaceholder, true);
  lbDate = makeLabel("lbDate", 72, 23, kDatePlaceholder, true);
  lbRelease = makeLabel("lbRelease", 72, 39, kReleasePlaceholder, true);
  lbLink = setUp(new LinkLabel(clientArea), "lbLink", 8, 54, kLinkPlaceholder, false);
  for (QLabel* label : {lbProduct, lbDate, lbRelease}) setTextColour(label, kValueColour);
  // The link takes its colours as the mouse comes and goes.
  for (QLabel* label : {lbProduct, lbDate, lbRelease, static_cast<QLabel*>(lbLink)}) {
    keepOwnColours(*label);
  }
  lbLink->setAccessibleName(QString::fromUtf8(kLinkAccessibleName));
  lbLink->setMouseTracking(true);
  lbLink->installEventFilter(this);
  connect(lbLink, &LinkLabel::activated, this, &TfmPopUp::lbLinkClick);
  // The keyboard starts on the link, so that Enter opens it; the close button follows.
  setTabOrder(lbLink, captionBar->buttons().constLast());
  lbLink->setFocus();

  // The place is fixed now, before the first show. Frameless, the outer size is the size.
  // Where the platform places windows itself (Wayland), it is not asked.
  if (platformPlacesWindows()) {
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    const PopUpPlace place = placePopUp(workArea.width(), workArea.height(),
                                        frameGeometry().width(), frameGeometry().height());
    move(place.left, place.top);
  }
}

void TfmPopUp::ShowUpdate(const QString& product, const QString& date, const QString& release,
                          const QString& link) {
  setLabelText(lbProduct, withoutBidiControls(product));
  setLabelText(lbDate, withoutBidiControls(date));
  setLabelText(lbRelease, withoutBidiControls(release));
  setLabelText(lbLink, shownLink(link));
  // A screen reader announcing the window reads the whole news at once.
  setAccessibleDescription(QStringLiteral("%1 %2, %3 %4, %5 %6")
                               .arg(Label1->text(), lbProduct->text(), Label2->text(),
                                    lbDate->text(), Label3->text(), lbRelease->text()));

  // A platform without translucent windows would warn at every step.
  const bool fades = platformFadesWindows();
  if (fades) setWindowOpacity(0.0);
  show();
  // Events run between the steps; one of them may destroy the window's owner.
  QPointer<TfmPopUp> self(this);
  for (int v = 1; v <= kFadeSteps; ++v) {
    if (fades) setWindowOpacity(v / 255.0);
    QCoreApplication::processEvents();
    if (self.isNull() || fadeStopped_) return;
    if (fadeStep() > 0) QThread::msleep(static_cast<unsigned long>(fadeStep()));
  }
}

void TfmPopUp::setFadeStepMilliseconds(int milliseconds) { fadeStep() = milliseconds; }

void TfmPopUp::lbLinkClick() {
  // A page row without a link gives " ", and a page may carry anything: only web
  // addresses go to the browser, and the label shows them as they are opened.
  const std::optional<QUrl> url = openableLink(lbLink->text());
  if (!url) return;
  // On Windows this is the shell's "open" verb, as for every other link of the program.
  openUrl(*url);
}

void TfmPopUp::keyPressEvent(QKeyEvent* event) {
  // Escape does what the caption's close button does.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfmPopUp::lbLinkMouseMove() {
  setTextColour(lbLink, kLinkHoverColour);
  QFont font = lbLink->font();
  font.setUnderline(true);
  lbLink->setFont(font);
}

void TfmPopUp::lbLinkMouseLeave() {
  setTextColour(lbLink, kLinkPlainColour);
  lbLink->setFont(labelFont(false));
}

bool TfmPopUp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbLink) {
    switch (event->type()) {
      case QEvent::Enter:
      case QEvent::MouseMove:
        lbLinkMouseMove();
        break;
      case QEvent::Leave:
        lbLinkMouseLeave();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace varnel
