// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shown_text.h"

namespace varnel {

namespace {

bool isBidiControl(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

}  // namespace

QString withoutBidiControls(QString text) {
  text.removeIf(isBidiControl);
  return text;
}

QString shownCellText(const std::string& utf8) {
  return withoutBidiControls(QString::fromStdString(utf8));
}

std::optional<QUrl> openableLink(const QString& link) {
  const QUrl url(withoutBidiControls(link), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme();
  if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
      scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  return url;
}

QString shownLink(const QString& link) {
  if (const std::optional<QUrl> url = openableLink(link)) {
    return url->toDisplayString(QUrl::EncodeUnicode);
  }
  return withoutBidiControls(link);
}

}  // namespace varnel
