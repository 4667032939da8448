// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/display_platform.h"

#include <QGuiApplication>

namespace varnel {
namespace {

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace

QString preferredPlatformPlugin(const EnvironmentReader& environment) {
  if (!environment("QT_QPA_PLATFORM").isEmpty()) return {};
  const bool waylandSession =
      !environment("WAYLAND_DISPLAY").isEmpty() ||
      environment("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
  if (waylandSession && !environment("DISPLAY").isEmpty()) return QStringLiteral("xcb");
  return {};
}

void choosePlatformPlugin() {
  const QString plugin =
      preferredPlatformPlugin([](const char* name) { return qEnvironmentVariable(name); });
  if (!plugin.isEmpty()) qputenv("QT_QPA_PLATFORM", plugin.toLatin1());
}

bool platformPlacesWindows() { return !onWayland(); }

bool platformFadesWindows() { return !onWayland(); }

}  // namespace varnel
