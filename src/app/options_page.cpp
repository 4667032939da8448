// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QShowEvent>

#include "app/skin_manager.h"
#include "app/widget_helpers.h"

namespace varnel {
namespace {

// The page's own texts.
constexpr const char* kGroupLoadCaption = " Опции загрузки ";
// The captions are UTF-8 bytes, so each one goes through QString::fromUtf8 where it is used.
constexpr const char* kGroupModeCaption = " Режим работы ";
constexpr const char* kGroupInterfaceCaption = " Настройки интерфейса ";
constexpr const char* kAutoRunCaption = "Запускать при старте ОС";
constexpr const char* kStartMinimizedCaption = "Прятать в трей";
constexpr const char* kAutoModeCaption = "Автоматический (проверять при запуске)";
constexpr const char* kSkinLabelCaption = "СКИН :";
constexpr const char* kSkinListName = "Скин";

// Places on a page of kDesignSize; resizeEvent() derives the real ones from these.
constexpr QRect kGroupLoadRect(8, 8, 638, 73);
constexpr QRect kGroupModeRect(8, 88, 638, 73);
constexpr QRect kGroupInterfaceRect(9, 176, 638, 233);

// A typed letter after this pause starts a new search in the skin list.
constexpr int kKeyboardSearchPauseMs = 500;

// The left and top edges stay put while the right and bottom ones move by the page's difference
// from the design size. On a page of 755 by 422, 100 wider than designed, the 638 wide load group
// becomes 738 wide and stays 73 high.
QRect anchoredToAllEdges(const QRect& design, const QSize& page) {
  return design.adjusted(0, 0, page.width() - OptionsPage::kDesignSize.width(),
                         page.height() - OptionsPage::kDesignSize.height());
}

// With nothing selected, the first arrow key selects the item under the keyboard cursor
// instead of stepping past it, as a plain list box does.
class SelectOnFirstArrow : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returning true swallows the key, so the list doesn't also move its cursor; every other key,
  // and an arrow once something is selected or the list is empty, goes on to the list.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The cast is unchecked: install this filter on a QListWidget only.
    auto* list = static_cast<QListWidget*>(watched);
    if ((key != Qt::Key_Down && key != Qt::Key_Up) || !list->selectedItems().isEmpty() ||
        list->count() == 0) {
      return false;
    }
    // The row is -1 when there is no current item, and row 0 is taken then. With the cursor on an
    // unselected row 3, Down selects row 3 and not 4. The selection change reaches lbSkinClick(),
    // so the key applies that skin.
    list->setCurrentRow(list->currentRow() < 0 ? 0 : list->currentRow(),
                        QItemSelectionModel::ClearAndSelect);
    return true;
  }
};

}  // namespace

OptionsPage::OptionsPage(SkinManager& skins, QWidget* parent) : QWidget(parent), skins_(skins) {
  setObjectName("tabOptions");
  // A hidden widget gets its resize event only when it is about to be shown, so resizeEvent()
  // doesn't run before the group boxes below exist.
  resize(kDesignSize);
  // This holds for the whole application, so other item views search with the same pause.
  QApplication::setKeyboardInputInterval(kKeyboardSearchPauseMs);

  // Created in the keyboard's order of the group boxes: the start-up options, the
  // interface, the mode.
  sGroupBox1 = new QGroupBox(QString::fromUtf8(kGroupLoadCaption), this);
  sGroupBox1->setObjectName("sGroupBox1");
  sGroupBox1->setGeometry(kGroupLoadRect);
  sGroupBox2 = new QGroupBox(QString::fromUtf8(kGroupInterfaceCaption), this);
  sGroupBox2->setObjectName("sGroupBox2");
  sGroupBox2->setGeometry(kGroupInterfaceRect);
  sGroupBox3 = new QGroupBox(QString::fromUtf8(kGroupModeCaption), this);
  sGroupBox3->setObjectName("sGroupBox3");
  sGroupBox3->setGeometry(kGroupModeRect);

  cbAutoRun = new QCheckBox(QString::fromUtf8(kAutoRunCaption), sGroupBox1);
  cbAutoRun->setObjectName("cbAutoRun");
  cbAutoRun->setGeometry(16, 16, 155, 19);
  cbStartMinimized = new QCheckBox(QString::fromUtf8(kStartMinimizedCaption), sGroupBox1);
  cbStartMinimized->setObjectName("cbStartMinimized");
  cbStartMinimized->setGeometry(16, 40, 103, 19);

  Label1 = new QLabel(QString::fromUtf8(kSkinLabelCaption), sGroupBox2);
  Label1->setObjectName("Label1");
  Label1->setGeometry(16, 110, 43, 13);
  Label1->setFont(formFont8(true));

  lbSkin = new QListWidget(sGroupBox2);
  lbSkin->setObjectName("lbSkin");
  lbSkin->setAccessibleName(QString::fromUtf8(kSkinListName));
  Label1->setBuddy(lbSkin);
  lbSkin->setGeometry(64, 22, 561, 189);
  lbSkin->setFont(formFont8(false));
  // lbSkinClick() takes a row number for a skin index, so the rows must stay in the order
  // tabOptionsShow() adds them.
  lbSkin->setSortingEnabled(false);
  lbSkin->setSelectionMode(QAbstractItemView::SingleSelection);
  QPalette listPalette = lbSkin->palette();
  listPalette.setColor(QPalette::Base, Qt::white);
  listPalette.setColor(QPalette::Text, Qt::black);
  lbSkin->setPalette(listPalette);
  keepOwnColours(*lbSkin);
  // The list owns the filter, which goes when the list does.
  lbSkin->installEventFilter(new SelectOnFirstArrow(lbSkin));

  cbAutoMode = new QCheckBox(QString::fromUtf8(kAutoModeCaption), sGroupBox3);
  cbAutoMode->setObjectName("cbAutoMode");
  cbAutoMode->setGeometry(16, 24, 237, 19);

  // Each call links one pair, and the pairs share a widget, so together they form one chain
  // through the three groups.
  setTabOrder(cbAutoRun, cbStartMinimized);
  setTabOrder(cbStartMinimized, lbSkin);
  setTabOrder(lbSkin, cbAutoMode);

  // Following the selection and not the mouse lets keyboard moves apply a skin too.
  connect(lbSkin, &QListWidget::itemSelectionChanged, this, &OptionsPage::lbSkinClick);
}

// Builds the list anew from the skin manager, row i holding skin i. No row is selected afterwards,
// which is the case SelectOnFirstArrow handles.
void OptionsPage::tabOptionsShow() {
  // Filling the list is not a choice of the user: no skin is applied meanwhile.
  const QSignalBlocker quiet(lbSkin);
  lbSkin->clear();
  for (int i = 0; i < skins_.internalSkinCount(); ++i) lbSkin->addItem(skins_.internalSkinName(i));
}

void OptionsPage::lbSkinClick() {
  const QList<QListWidgetItem*> selected = lbSkin->selectedItems();
  // A Ctrl+click can clear the selection; the active skin then stays as it is.
  if (selected.isEmpty()) return;
  skins_.setActiveSkin(skins_.internalSkinName(lbSkin->row(selected.first())));
}

void OptionsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window coming back from the task bar is not the user switching to the page.
  if (!event->spontaneous()) tabOptionsShow();
}

void OptionsPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Worked out from the design rectangles and not from the current geometry, so repeated resizes
  // can't add up to a drift.
  sGroupBox1->setGeometry(anchoredToAllEdges(kGroupLoadRect, size()));
  sGroupBox2->setGeometry(anchoredToAllEdges(kGroupInterfaceRect, size()));
  sGroupBox3->setGeometry(anchoredToAllEdges(kGroupModeRect, size()));
}

}  // namespace varnel
