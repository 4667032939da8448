// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <string>

namespace varnel {

// Texts from the release page as the windows show them: without the bidirectional
// controls (U+202A to U+202E, U+2066 to U+2069), which could make "exe.fdp" read as
// "pdf.exe". Everything else stays as the page gave it.
QString withoutBidiControls(QString text);
QString shownCellText(const std::string& utf8);

// The address a pop-up's link opens: an http or https address with a host and no user
// information ("http://www.varnel.ru@evil.example/" would go to evil.example). nullopt for
// anything else (a blank, a file name, another scheme), which opens nothing.
std::optional<QUrl> openableLink(const QString& link);

// The link as a pop-up shows it: an address readable as the page wrote it, its Cyrillic
// path, query and host in their own letters, that still opens exactly as it will be
// opened; a host whose label mixes scripts in punycode, so that a look-alike letter can't
// pass for the real site; characters that can't be seen percent-encoded. Any other text
// without its bidirectional controls.
QString shownLink(const QString& link);

}  // namespace varnel
