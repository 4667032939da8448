#pragma once

#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace varnel {

// An icon from one of the program's own PNG resources. Read by the toolkit's built-in PNG
// reader: QIcon(path) would first load every image format plug-in to ask whether it reads
// PNG, which costs start time and memory for formats the program never shows.
inline QIcon resourceIcon(const QString& path) {
  QFile file(path);
  // Without format detection the reader leaves opening the file to its caller. A resource
  // that isn't there is left to QIcon, as before.
  if (!file.open(QIODevice::ReadOnly)) return QIcon(path);
  QImageReader reader(&file, "png");
  reader.setAutoDetectImageFormat(false);
  return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace varnel
