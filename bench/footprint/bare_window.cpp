// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the program's footprint: a plain Qt Widgets program with the program's
// widget set and nothing else: a tab widget, three table views of 150 rows, a tray icon and
// the default skin's style sheet.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QStandardItemModel>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QFile sheet(QStringLiteral(VARNEL_DEFAULT_SKIN_SHEET));
  if (sheet.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(sheet.readAll()));

  QTabWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(663, 520);
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  for (int t = 0; t < 3; ++t) {
    const int columns = t == 1 ? 6 : 5;
    auto* model = new QStandardItemModel(150, columns, &window);
    for (int r = 0; r < 150; ++r) {
      model->setItem(r, 0, new QStandardItem(QStringLiteral("Бухгалтерия предприятия %1").arg(r)));
      model->setItem(r, 1, new QStandardItem(QStringLiteral("7.70.%1").arg(r)));
      model->setItem(r, 2, new QStandardItem(QStringLiteral("01.02.2024")));
      auto* check = new QStandardItem;
      check->setCheckable(true);
      model->setItem(r, columns - 2, check);
      model->setItem(r, columns - 1, new QStandardItem(QStringLiteral("http://v8.1c.ru/")));
    }
    auto* view = new QTreeView;
    view->setRootIsDecorated(false);
    view->setModel(model);
    layout->addWidget(view);
  }
  window.addTab(page, QStringLiteral(" Обновления "));
  window.addTab(new QWidget, QStringLiteral(" Настройки "));
  window.show();

  QPixmap picture(16, 16);
  picture.fill(Qt::darkBlue);
  QSystemTrayIcon tray{QIcon(picture)};
  tray.show();
  return QApplication::exec();
}
