// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/resource_icon.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>

// The icons live in a static library, whose unreferenced resource object the linker would
// drop; this reference keeps it. Outside any namespace, as the macro requires.
static void initProgramResources() { Q_INIT_RESOURCE(app); }

namespace varnel {

QIcon resourceIcon(const QString& path) {
  static const bool registered = (::initProgramResources(), true);
  (void)registered;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Without format detection the reader leaves opening the file to its caller.
  QImageReader reader(&file, "png");
  reader.setAutoDetectImageFormat(false);
  return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace varnel
