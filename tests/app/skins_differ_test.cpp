#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/skin_manager.h"

namespace varnel {
namespace {

// A window with the named controls the skins draw: caption bar, header, pages, a table.
class SampleWindow : public QWidget {
 public:
  SampleWindow() {
    setObjectName("fmMain");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* caption = new QFrame;
    caption->setObjectName("captionBar");
    caption->setFixedHeight(22);
    auto* captionLayout = new QHBoxLayout(caption);
    captionLayout->setContentsMargins(4, 2, 4, 2);
    auto* title = new QLabel("Варнел");
    title->setObjectName("captionTitle");
    captionLayout->addWidget(title, 1);
    for (const char* name : {"tsMinimizeToTray", "captionMinimize", "captionClose"}) {
      auto* button = new QToolButton;
      button->setObjectName(name);
      captionLayout->addWidget(button);
    }
    layout->addWidget(caption);

    auto* header = new QFrame;
    header->setObjectName("Panel4");
    header->setFixedHeight(25);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(200, 0, 200, 0);
    for (const char* name : {"btnRefresh", "btnHelp", "btnAbout"}) {
      auto* button = new QPushButton(name);
      button->setObjectName(name);
      headerLayout->addWidget(button);
    }
    layout->addWidget(header);

    auto* pages = new QTabWidget;
    pages->setObjectName("sPageControl1");
    auto* tables = new QWidget;
    auto* tablesLayout = new QVBoxLayout(tables);
    auto* tableCaption = new QLabel("Таблица обновлений для 1С:Предприятие 7.7");
    tableCaption->setObjectName("sPanel1");
    tableCaption->setAlignment(Qt::AlignCenter);
    tablesLayout->addWidget(tableCaption);
    auto* model = new QStandardItemModel(4, 4, this);
    model->setHorizontalHeaderLabels(
        {"Наименование", "Последний релиз ", "Дата обновления", "Обновлять"});
    for (int row = 0; row < 4; ++row) {
      model->setItem(row, 0, new QStandardItem(QString("Бухгалтерский учет %1").arg(row)));
      model->setItem(row, 1, new QStandardItem("7.70.5" + QString::number(row)));
    }
    auto* view = new QTreeView;
    view->setObjectName("TL77");
    view->setRootIsDecorated(false);
    view->setModel(model);
    view->setCurrentIndex(model->index(1, 0));
    tablesLayout->addWidget(view);
    pages->addTab(tables, " Обновления ");
    pages->addTab(new QWidget, " Настройки ");
    layout->addWidget(pages, 1);

    auto* status = new QStatusBar;
    status->setObjectName("sStatusBar1");
    layout->addWidget(status);
    resize(663, 300);
  }
};

// How many pixels of two pictures of the same size differ at all.
double differingShare(const QImage& a, const QImage& b) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  return double(differing) / (a.width() * a.height());
}

TEST(Skins, EightSkinsAndThePlainLookAllLookDifferent) {
  SkinManager skins;
  SampleWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QStringList names = {QString()};
  for (int i = 0; i < skins.internalSkinCount(); ++i) names << skins.internalSkinName(i);
  QList<QImage> shots;
  for (const QString& name : names) {
    skins.setActiveSkin(name);
    shots << window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  skins.setActiveSkin(QString());

  // Not a few stray pixels: a good part of the window changes from one look to another.
  for (int i = 0; i < shots.size(); ++i) {
    for (int j = i + 1; j < shots.size(); ++j) {
      SCOPED_TRACE((names[i] + " / " + names[j]).toStdString());
      ASSERT_EQ(shots[i].size(), shots[j].size());
      EXPECT_GT(differingShare(shots[i], shots[j]), 0.25);
    }
  }
}

}  // namespace
}  // namespace varnel
