// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray_status.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace varnel {

bool isStatusNotifierItem(const QSystemTrayIcon& icon) {
  // Qt falls back to XEmbed only on X11; there the icon is a small window of ours with a
  // place on the screen, while a StatusNotifierItem has none that Qt knows of.
  const QString platform = QGuiApplication::platformName();
  const bool linuxDesktop =
      platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
  return linuxDesktop && icon.geometry().isEmpty();
}

}  // namespace varnel
