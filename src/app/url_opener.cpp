// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/url_opener.h"

#include <QDesktopServices>
#include <utility>

namespace varnel {
namespace {

// Keeps one replaceable opener for the whole process in a function-local static, built on first
// use, which setUrlOpener overwrites and openUrl calls.
UrlOpener& currentOpener() {
  static UrlOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return opener;
}

}  // namespace

void setUrlOpener(UrlOpener opener) { currentOpener() = std::move(opener); }

void openUrl(const QUrl& url) { currentOpener()(url); }

}  // namespace varnel
