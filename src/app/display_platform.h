// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <string>

namespace varnel {

struct CommandLine;

// Reads an environment variable; empty when it is unset.
using EnvironmentReader = std::function<QString(const char* name)>;

// What the choice of a display asks of the system; tests give their own.
struct DisplayProbes {
  // Whether an X server answers at this display name (":0"): a real connection.
  std::function<bool(const QString& name)> xServerAnswers;
  // Whether a compositor listens on this Wayland socket path.
  std::function<bool(const QString& path)> waylandSocketAnswers;
  // Whether Qt's wayland platform plugin is installed (Debian's qt6-wayland).
  std::function<bool()> waylandPluginInstalled;
};
DisplayProbes systemDisplayProbes();

// The display the program runs on, chosen before the application exists, so that a start
// without any display ends in one line instead of Qt's abort. On a Wayland session the
// program runs on Wayland when Qt's plugin for it is installed, else on X11 through
// XWayland. A platform the user chose (-platform, QT_QPA_PLATFORM) is left alone and not
// checked.
struct DisplayChoice {
  // The platform plugin to ask for; empty: the user's choice stands.
  QString platform;
  // Not empty when no display can be reached: what to say (one line).
  QString failure;
  // The displays found and what was made of them, for the log.
  QString xDisplay;
  QString waylandDisplay;
  QString logNote;
};
DisplayChoice chooseDisplay(const CommandLine& commandLine, const EnvironmentReader& environment,
                            const DisplayProbes& probes);

// The log's line on what the application runs on, once it exists.
std::string platformLogLine(const DisplayChoice& choice);

// What the running platform lets a window do; Wayland allows neither.
bool platformPlacesWindows();
bool platformFadesWindows();

}  // namespace varnel
