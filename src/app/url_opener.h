// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace varnel {

// Hands an address to the system's opener (the default browser). Replaceable, so that
// tests see exactly what would have been opened.
using UrlOpener = std::function<void(const QUrl& url)>;

void setUrlOpener(UrlOpener opener);
void openUrl(const QUrl& url);

}  // namespace varnel
