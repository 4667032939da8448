#pragma once

#include <QFont>
#include <QStringList>

namespace varnel {

// The forms' font. Where "MS Sans Serif" is missing, a face of similar widths stands in
// before the toolkit's default, so that texts keep to the places the forms give them.
inline QFont formFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace varnel
