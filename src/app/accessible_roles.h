// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace varnel {

// Tells screen readers what the program's own widgets are where the toolkit can't know it:
// a frameless top-level window of ours is a window, a link label is a link they can press,
// a release table is a table whose ticks are check boxes.
// Safe to call again; it must run before a screen reader first asks about such a widget,
// so the windows call it as they are built.
void installAccessibleRoles();

}  // namespace varnel
