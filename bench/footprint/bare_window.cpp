// One empty window and the event loop, nothing else: what any Qt Widgets program costs.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(663, 520);
  window.show();
  return QApplication::exec();
}
