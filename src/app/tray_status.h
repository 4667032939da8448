// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QSystemTrayIcon;

namespace varnel {

// True when the icon is a StatusNotifierItem, drawn by the desktop's host (Plasma, GNOME's
// AppIndicator extension, every Wayland session) rather than docked as a window of ours in
// an XEmbed tray. Such a host reports a click as Trigger and never as DoubleClick.
bool isStatusNotifierItem(const QSystemTrayIcon& icon);

}  // namespace varnel
