// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

namespace varnel {

// An icon from one of the program's own PNG resources (":/app/…"), which this call makes
// sure are registered. Read by the toolkit's built-in PNG reader: QIcon(path) would first load
// every image format plug-in to ask whether it reads PNG, which costs start time and memory
// for formats the program never shows.
QIcon resourceIcon(const QString& path);

}  // namespace varnel
