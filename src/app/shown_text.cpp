// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shown_text.h"

#include <QSet>

namespace varnel {

namespace {

// Embeddings, overrides and isolates with their end marks; U+200E and U+200F stay.
bool isBidiControl(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// A character that shows nothing, or shows as a blank, where it stands: the direction
// controls, joiners, the soft hyphen, control characters, blanks other than a space.
bool isInvisible(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      return false;
  }
}

// A part of an address decoded for reading, with what can't be seen left percent-encoded,
// so that the text shows every character the browser will be given.
QString readable(const QString& decoded) {
  QString shown;
  for (const char32_t c : decoded.toUcs4()) {
    const QString character = QString::fromUcs4(&c, 1);
    shown += isInvisible(c) ? QString::fromLatin1(QUrl::toPercentEncoding(character)) : character;
  }
  return shown;
}

// Whether one label of a host mixes the letters of two scripts ("varnеl" with a Cyrillic
// "е"); digits and hyphens belong to every script.
bool mixesScripts(const QString& host) {
  for (const QString& label : host.split(QLatin1Char('.'))) {
    QSet<QChar::Script> scripts;
    for (const char32_t c : label.toUcs4()) {
      const QChar::Script script = QChar::script(c);
      if (script != QChar::Script_Common && script != QChar::Script_Inherited) {
        scripts.insert(script);
      }
    }
    if (scripts.size() > 1) return true;
  }
  return false;
}

// The host in its own letters, or in punycode where its letters could pass for another's.
QString readableHost(const QUrl& url) {
  const QString ace = url.host(QUrl::EncodeUnicode);
  // An IPv6 address, between its brackets.
  if (ace.contains(QLatin1Char(':'))) return QLatin1Char('[') + ace + QLatin1Char(']');
  const QString unicode = QUrl::fromAce(ace.toLatin1(), QUrl::IgnoreIDNWhitelist);
  return mixesScripts(unicode) ? ace : unicode;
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
  const std::optional<QUrl> url = openableLink(link);
  if (!url) return withoutBidiControls(link);
  // Spaces stay encoded, so that the text still reads as one address.
  constexpr QUrl::ComponentFormattingOptions kDecoded = QUrl::PrettyDecoded | QUrl::EncodeSpaces;
  QString shown = url->scheme() + QLatin1String("://") + readableHost(*url);
  if (url->port() != -1) shown += QLatin1Char(':') + QString::number(url->port());
  shown += readable(url->path(kDecoded));
  if (url->hasQuery()) shown += QLatin1Char('?') + readable(url->query(kDecoded));
  if (url->hasFragment()) shown += QLatin1Char('#') + readable(url->fragment(kDecoded));
  return shown;
}

}  // namespace varnel
