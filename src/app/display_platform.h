// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

namespace varnel {

// Reads an environment variable; empty when it is unset.
using EnvironmentReader = std::function<QString(const char* name)>;

// The Qt platform plugin the program asks for before the application exists, or empty for
// Qt's own choice. Under a Wayland session with XWayland (DISPLAY set) it is X11: Wayland
// lets no client place a window, keep it on top or make it translucent, which the update
// pop-ups need. A platform the user chose (QT_QPA_PLATFORM) is left alone.
QString preferredPlatformPlugin(const EnvironmentReader& environment);

// Applies the choice above to this process's environment.
void choosePlatformPlugin();

// What the running platform lets a window do; Wayland allows neither.
bool platformPlacesWindows();
bool platformFadesWindows();

}  // namespace varnel
