// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/display_platform.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <cstring>

#include "app/command_line.h"

namespace varnel {
namespace {

// The texts of a start without a display.
constexpr const char* kNoDisplay = "нет дисплея: не заданы ни DISPLAY, ни WAYLAND_DISPLAY";
constexpr const char* kNoXServer = "X-сервер «%1» недоступен";
constexpr const char* kNoCompositor = "Wayland-дисплей «%1» недоступен";
constexpr const char* kNeither = "недоступны ни X-сервер «%1», ни Wayland-дисплей «%2»";
constexpr const char* kNoWaylandPlugin =
    "для Wayland-дисплея «%1» нет модуля Qt (пакет qt6-wayland), а X-сервера нет";

// Meaningful only once the application exists, since the platform name is set as it starts. The
// prefix also covers variants such as "wayland-egl".
bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// xcb_connect returns a connection object even when it fails, so success is read from its error
// state, and the object has to be released in both cases.
bool connectsToX(const QString& name) {
  xcb_connection_t* connection = xcb_connect(name.toLocal8Bit().constData(), nullptr);
  const bool answered = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answered;
}

// Tries a real connection instead of looking for the file, because a socket file can outlive the
// compositor that made it.
bool connectsToSocket(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its closing zero, which the zeroed structure supplies as memcpy
  // copies none. With a field of 108 bytes, 107 fit and 108 are refused; without this test the
  // copy would overrun the field.
  if (bytes.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return false;
  std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answered =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answered;
}

// Where Qt looks for platform plugins, as far as it can be known before the application.
bool hasWaylandPlugin() {
  // The first variable names the plugin folder itself, while the other places are plugin roots
  // with a "platforms" folder inside.
  QStringList folders;
  const QString pluginPath = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
  if (!pluginPath.isEmpty()) folders.push_back(pluginPath);
  for (const QString& path :
       qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
    folders.push_back(path + QStringLiteral("/platforms"));
  }
  folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
  for (const QString& folder : folders) {
    // A folder that does not exist lists nothing, so it needs no check of its own.
    if (!QDir(folder).entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty()) {
      return true;
    }
  }
  return false;
}

}  // namespace

DisplayProbes systemDisplayProbes() { return {connectsToX, connectsToSocket, hasWaylandPlugin}; }

// Ends in one of three ways: a platform with a note for the log, a failure text, or neither when
// the user has named a platform. The system is reached only through the two arguments for
// environment and probes, so the choice follows from what they answer.
DisplayChoice chooseDisplay(const CommandLine& commandLine, const EnvironmentReader& environment,
                            const DisplayProbes& probes) {
  DisplayChoice choice;
  // The platform stays empty here, which platformLogLine takes as the user's own choice; no
  // display is probed.
  if (!commandLine.platform.isEmpty() || !environment("QT_QPA_PLATFORM").isEmpty()) return choice;

  // An X display named on the command line is the user's choice of X11.
  choice.xDisplay = commandLine.display.isEmpty() ? environment("DISPLAY") : commandLine.display;
  choice.waylandDisplay = environment("WAYLAND_DISPLAY");
  const bool waylandSession =
      environment("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
  // libwayland's own default when the session names no socket.
  if (choice.waylandDisplay.isEmpty() && waylandSession) {
    choice.waylandDisplay = QStringLiteral("wayland-0");
  }
  // Comes after the default name is filled in, or a Wayland session would bring "wayland-0" back.
  // With "-display :1" only the X server is tried.
  if (!commandLine.display.isEmpty()) choice.waylandDisplay.clear();

  const bool xAnswers = !choice.xDisplay.isEmpty() && probes.xServerAnswers(choice.xDisplay);
  // A socket's name lies in XDG_RUNTIME_DIR, as libwayland looks for it; a path stands alone.
  bool waylandAnswers = false;
  const bool socketPath = choice.waylandDisplay.startsWith(QLatin1Char('/'));
  const QString runtime = environment("XDG_RUNTIME_DIR");
  // "wayland-0" with the runtime folder /run/user/1000 is probed as /run/user/1000/wayland-0. A
  // bare name without a runtime folder cannot be located and counts as not answering.
  if (!choice.waylandDisplay.isEmpty() && (socketPath || !runtime.isEmpty())) {
    waylandAnswers = probes.waylandSocketAnswers(
        socketPath ? choice.waylandDisplay : runtime + QLatin1Char('/') + choice.waylandDisplay);
  }

  // The plugin is looked for only once a compositor has answered. Qt tries the names of a list in
  // turn, so "wayland;xcb" is given only when the X server has answered too.
  if (waylandAnswers && probes.waylandPluginInstalled()) {
    // XWayland, when there, remains Qt's way out should the plugin fail to start.
    choice.platform = xAnswers ? QStringLiteral("wayland;xcb") : QStringLiteral("wayland");
    choice.logNote =
        QStringLiteral("Wayland (%1) through Qt's wayland plugin").arg(choice.waylandDisplay);
  } else if (xAnswers) {
    choice.platform = QStringLiteral("xcb");
    choice.logNote = QStringLiteral("X11 (%1)").arg(choice.xDisplay);
    // The note records why X11 was taken although a Wayland display was named: either the plugin
    // is missing or the socket is silent.
    if (waylandAnswers) {
      choice.logNote += QStringLiteral(" through XWayland: Qt's wayland plugin is not installed");
    } else if (!choice.waylandDisplay.isEmpty()) {
      choice.logNote +=
          QStringLiteral(": the Wayland display %1 does not answer").arg(choice.waylandDisplay);
    }
  } else if (waylandAnswers) {
    // From here on nothing can be started. This case goes first because its display does answer
    // and only the plugin is missing; the rest name each display that was tried.
    choice.failure = QString::fromUtf8(kNoWaylandPlugin).arg(choice.waylandDisplay);
  } else if (!choice.xDisplay.isEmpty() && !choice.waylandDisplay.isEmpty()) {
    // Both names go in with one call, so a "%2" inside the first is not replaced by the second.
    choice.failure = QString::fromUtf8(kNeither).arg(choice.xDisplay, choice.waylandDisplay);
  } else if (!choice.xDisplay.isEmpty()) {
    choice.failure = QString::fromUtf8(kNoXServer).arg(choice.xDisplay);
  } else if (!choice.waylandDisplay.isEmpty()) {
    choice.failure = QString::fromUtf8(kNoCompositor).arg(choice.waylandDisplay);
  } else {
    choice.failure = QString::fromUtf8(kNoDisplay);
  }
  return choice;
}

// Call it after the application has started: it compares the platform that was chosen with the one
// Qt really runs on.
std::string platformLogLine(const DisplayChoice& choice) {
  const QString platform = QGuiApplication::platformName();
  QString line;
  if (choice.platform.isEmpty()) {
    line = QStringLiteral("the platform chosen by the user, %1").arg(platform);
  } else if (choice.platform.startsWith(QLatin1String("wayland")) && !onWayland()) {
    // The choice was Wayland but another platform is running, so Qt has moved on to the second
    // name of "wayland;xcb".
    line = QStringLiteral("X11 (%1) through XWayland: Qt's wayland plugin did not start")
               .arg(choice.xDisplay);
  } else {
    line = choice.logNote;
  }
  return "Display: " + line.toStdString();
}

// Wayland gives a program no say in where its top-level windows go, so positions can be relied on
// only elsewhere. Like the log line, this needs a started application.
bool platformPlacesWindows() { return !onWayland(); }

bool platformFadesWindows() { return !onWayland(); }

}  // namespace varnel
