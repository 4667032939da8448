// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace varnel {

// Hands an address to the system's opener (the default browser). Replaceable, so that
// tests see exactly what would have been opened. The opener inherits the environment the
// program was started with: the program sets nothing in it for itself (its platform goes
// to Qt as an argument).
using UrlOpener = std::function<void(const QUrl& url)>;

void setUrlOpener(UrlOpener opener);
void openUrl(const QUrl& url);

}  // namespace varnel
