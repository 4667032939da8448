// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the two pictures of the help window from the program's own widgets: the release
// tables page with ticked boxes pointed out, and an update pop-up with its link called out.
//
//   varnel-help-pictures [DIR]   writes DIR/release_tables.png and DIR/update_popup.png
//                                (DIR defaults to the help resources of the source tree)

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "app/options_page.h"
#include "app/release_table_model.h"
#include "app/skin_manager.h"
#include "app/tfm_main.h"
#include "app/tfm_popup.h"
#include "infra/settings.h"

#ifndef VARNEL_HELP_PICTURES_DIR
#define VARNEL_HELP_PICTURES_DIR "."
#endif

namespace varnel {
namespace {

constexpr QSize kTablesPictureSize(620, 133);
constexpr QSize kPopUpPictureSize(366, 103);
const QColor kMarkColour(220, 0, 0);
const QColor kCalloutFill(255, 250, 205);

// Sample rows of the 7.7 table: name, release, date, watched.
struct SampleRow {
  const char* name;
  const char* release;
  const char* date;
  bool watched;
};
constexpr SampleRow kSampleRows[] = {
    {"Бухгалтерский учет, редакция 4.5", "7.70.567", "14.12.2026", true},
    {"Торговля и склад, редакция 9.2", "7.70.989", "09.12.2026", false},
    {"Зарплата и кадры", "7.70.301", "02.12.2026", true},
    {"Комплексная конфигурация", "7.70.544", "25.11.2026", false},
    {"Упрощенная система налогообложения", "7.70.222", "18.11.2026", true},
};

void fillSampleTable(ReleaseTable& table) {
  table.removeAllRows();
  for (const SampleRow& sample : kSampleRows) {
    const std::size_t row = table.appendRow();
    table.setCell(row, 0, sample.name);
    table.setCell(row, 1, sample.release);
    table.setCell(row, 2, sample.date);
    if (sample.watched) table.setCell(row, 3, "True");
    table.setCell(row, 4, "http://www.varnel.ru/");
  }
}

void drawArrow(QPainter& painter, QPointF tail, QPointF tip) {
  painter.setPen(QPen(kMarkColour, 2.5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(tail, tip);
  const QLineF shaft(tip, tail);
  QLineF wing1 = QLineF::fromPolar(9, shaft.angle() + 28).translated(tip);
  QLineF wing2 = QLineF::fromPolar(9, shaft.angle() - 28).translated(tip);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kMarkColour);
  painter.drawPolygon(QPolygonF({tip, wing1.p2(), wing2.p2()}));
}

QImage tablesPicture(TfmMain& window) {
  fillSampleTable(window.tables().TL77);
  window.sPageControl1->setCurrentWidget(window.sTabSheet1);
  QApplication::processEvents();

  // The picture shows the page from the tab bar down, as far as it fits.
  const QPoint pageTopLeft = window.sPageControl1->mapTo(&window, QPoint(0, 0));
  QImage shot = window.grab(QRect(pageTopLeft, kTablesPictureSize)).toImage();
  shot = shot.convertToFormat(QImage::Format_RGB888);

  QPainter painter(&shot);
  painter.setRenderHint(QPainter::Antialiasing);
  QTreeView* view = window.TL77;
  const int checkColumn = window.TL77Model->checkColumn();
  for (int row = 0; row < window.TL77Model->rowCount(); ++row) {
    const QModelIndex index = window.TL77Model->index(row, checkColumn);
    if (index.data(Qt::CheckStateRole).toInt() != Qt::Checked) continue;
    const QRect cell = view->visualRect(index);
    if (cell.isEmpty()) continue;
    const QPoint cellLeft = view->viewport()->mapTo(&window, cell.topLeft()) - pageTopLeft;
    const QPointF tip(cellLeft.x() + 22, cellLeft.y() + cell.height() / 2.0);
    if (tip.y() > kTablesPictureSize.height() - 4) continue;
    drawArrow(painter, tip + QPointF(34, 10), tip);
  }
  return shot;
}

QImage popUpPicture(TfmMain& window) {
  TfmPopUp::setFadeStepMilliseconds(0);
  auto* popUp = new TfmPopUp(&window);
  popUp->ShowUpdate(QString::fromUtf8("Бухгалтерский учет, редакция 4.5"),
                    QStringLiteral("14.12.2026"), QStringLiteral("7.70.567"),
                    QStringLiteral("http://www.varnel.ru/releases/7.70.567/"));
  // The picture shows the link as the mouse finds it, without the keyboard's frame.
  popUp->lbLink->clearFocus();
  QApplication::processEvents();
  QImage shot = popUp->grab().toImage().convertToFormat(QImage::Format_RGB888);
  if (shot.size() != kPopUpPictureSize) shot = shot.copy(QRect(QPoint(0, 0), kPopUpPictureSize));

  // A balloon at the right whose tail ends at the link.
  const QRect link(popUp->lbLink->mapTo(popUp, QPoint(0, 0)), popUp->lbLink->size());
  QPainter painter(&shot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kMarkColour, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(link).adjusted(-3, -1, 3, 1), 4, 4);

  const QRectF balloon(kPopUpPictureSize.width() - 64, 30, 54, 30);
  QPainterPath path;
  path.addRoundedRect(balloon, 8, 8);
  QPainterPath tail;
  const QPointF tailEnd(link.right() + 6, link.center().y());
  tail.moveTo(balloon.left() + 10, balloon.bottom() - 6);
  tail.lineTo(tailEnd);
  tail.lineTo(balloon.left() + 22, balloon.bottom());
  tail.closeSubpath();
  path = path.united(tail);
  painter.setBrush(kCalloutFill);
  painter.drawPath(path);

  // A mouse pointer inside the balloon: the link is clicked.
  const QPointF at = balloon.topLeft() + QPointF(22, 5);
  const QPolygonF pointer({at, at + QPointF(0, 17), at + QPointF(4, 13), at + QPointF(7, 20),
                           at + QPointF(10, 19), at + QPointF(7, 12), at + QPointF(12, 12)});
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::white);
  painter.drawPolygon(pointer);
  return shot;
}

void save(const QImage& image, const QString& path) {
  if (!image.save(path, "PNG")) throw std::runtime_error("cannot write " + path.toStdString());
  std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
}

int run(const QString& directory) {
  // The window's refresh on showing works in the current directory and must neither touch
  // the network nor leave state files behind.
  QTemporaryDir scratch;
  QDir::setCurrent(scratch.path());
  TSettings settings(QDir(scratch.path()).filePath("varnel.ini").toStdString());
  MainWindowServices services;
  // No makeParser: every page is not loaded.
  services.onError = [](const std::exception& error) {
    std::fprintf(stderr, "varnel-help-pictures: %s\n", error.what());
  };
  services.writeAutostart = [](bool) {};
  TfmMain window(settings, services);
  window.sSkinManager1->setActiveSkin(QStringLiteral("BlueGauze (internal)"));
  window.show();
  QApplication::processEvents();

  const QDir target(directory);
  QDir().mkpath(target.absolutePath());
  save(tablesPicture(window), target.absoluteFilePath("release_tables.png"));
  save(popUpPicture(window), target.absoluteFilePath("update_popup.png"));
  return 0;
}

}  // namespace
}  // namespace varnel

// The offscreen platform has no window opacity; the pop-up's fade asks for it 225 times.
QtMessageHandler previousHandler = nullptr;
void dropOpacityWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String("window opacity"))) return;
  previousHandler(type, context, text);
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  previousHandler = qInstallMessageHandler(dropOpacityWarnings);
  QApplication app(argc, argv);
  const QString directory =
      QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VARNEL_HELP_PICTURES_DIR))
          .absolutePath();
  try {
    return varnel::run(directory);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "varnel-help-pictures: %s\n", error.what());
    return 1;
  }
}
