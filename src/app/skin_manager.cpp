// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/skin_manager.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <array>

#include "app/widget_helpers.h"

// The skins live in a static library: nothing would pull their resource object into the
// program without this reference.
static void initSkinResources() { Q_INIT_RESOURCE(skins); }

namespace varnel {
namespace {

struct InternalSkin {
  const char* name;  // the name the user sees and the settings file keeps
  const char* stem;  // the skin's files under :/skins/
};

// The built-in skins; a position in the options page's list is a position here.
constexpr std::array<InternalSkin, 8> InternalSkins{{
    {"MacMetal (internal)", "macmetal"},
    {"BlueGauze (internal)", "bluegauze"},
    {"Neutral2 (internal)", "neutral2"},
    {"Office2007 Blue (internal)", "office2007blue"},
    {"Elegant (internal)", "elegant"},
    {"Golden (internal)", "golden"},
    {"GrayPlastic (internal)", "grayplastic"},
    {"WLM (internal)", "wlm"},
}};

// Every skin draws with Fusion: it is the one style that honours palettes and style sheets
// the same way on every platform.
constexpr const char* kSkinBaseStyle = "Fusion";

const InternalSkin* findSkin(const QString& name) {
  for (const InternalSkin& skin : InternalSkins) {
    if (name == QLatin1String(skin.name)) return &skin;
  }
  return nullptr;
}

QByteArray readResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("missing skin resource %s", qPrintable(path));
  return file.readAll();
}

// The palette file maps colour role names ("Window", "ButtonText", …) to colours. Roles it
// leaves out are derived from Button and Window the way the toolkit derives them.
QPalette readPalette(const QString& path) {
  const QJsonObject roles = QJsonDocument::fromJson(readResource(path)).object();
  const QColor button(roles.value("Button").toString());
  const QColor window(roles.value("Window").toString());
  QPalette palette(button, window);
  const QMetaEnum roleEnum = QMetaEnum::fromType<QPalette::ColorRole>();
  for (auto it = roles.begin(); it != roles.end(); ++it) {
    bool known = false;
    const int role = roleEnum.keyToValue(it.key().toLatin1().constData(), &known);
    const QColor colour(it.value().toString());
    if (!known || !colour.isValid()) {
      qFatal("bad palette entry %s in %s", qPrintable(it.key()), qPrintable(path));
    }
    palette.setColor(QPalette::All, static_cast<QPalette::ColorRole>(role), colour);
  }
  // Disabled texts stay readable but visibly greyed in every skin.
  const QColor greyed = palette.color(QPalette::Mid);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, greyed);
  }
  return palette;
}

// The toolkit's own style, remembered before any skin replaces it so that the plain look
// can be brought back.
const QString& plainStyleName() {
  static const QString name = QApplication::style()->name();
  return name;
}

// Changing the application's style sheet drops colours that windows gave their controls
// themselves, and gives controls that inherit their window's font the application's font
// (in this toolkit version). Colours are carried over for the controls their windows mark
// (keepOwnColours); other controls are coloured by the skins on purpose. Fonts are carried
// over for every control, as no skin sets a font.
struct OwnColours {
  QPointer<QWidget> widget;
  QPalette palette;
};

bool colouredByItsWindow(const QWidget* widget) {
  return widget->palette().resolveMask() != 0 && keepsOwnColours(*widget);
}

std::vector<OwnColours> takeOwnColours() {
  std::vector<OwnColours> kept;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (colouredByItsWindow(widget)) kept.push_back({widget, widget->palette()});
  }
  return kept;
}

void giveBackOwnColours(const std::vector<OwnColours>& kept) {
  for (const OwnColours& own : kept) {
    if (own.widget.isNull()) continue;
    QPalette palette = own.widget->palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
      for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto g = static_cast<QPalette::ColorGroup>(group);
        const auto r = static_cast<QPalette::ColorRole>(role);
        if (own.palette.isBrushSet(g, r)) palette.setBrush(g, r, own.palette.brush(g, r));
      }
    }
    own.widget->setPalette(palette);
  }
}

struct KeptFont {
  QPointer<QWidget> widget;
  QFont font;
};

std::vector<KeptFont> takeFonts() {
  std::vector<KeptFont> kept;
  const QWidgetList widgets = QApplication::allWidgets();
  kept.reserve(static_cast<std::size_t>(widgets.size()));
  for (QWidget* widget : widgets) kept.push_back({widget, widget->font()});
  return kept;
}

void giveBackFonts(const std::vector<KeptFont>& kept) {
  for (const KeptFont& own : kept) {
    if (!own.widget.isNull() && own.widget->font() != own.font) own.widget->setFont(own.font);
  }
}

}  // namespace

SkinManager::SkinManager(QObject* parent) : QObject(parent) {
  setObjectName("sSkinManager1");
  initSkinResources();
  plainStyleName();
}

int SkinManager::internalSkinCount() const { return static_cast<int>(InternalSkins.size()); }

QString SkinManager::internalSkinName(int index) const {
  if (index < 0 || index >= internalSkinCount()) return QString();
  return QString::fromLatin1(InternalSkins[static_cast<std::size_t>(index)].name);
}

void SkinManager::setActiveSkin(const QString& name) {
  active_ = name;
  const std::vector<OwnColours> ownColours = takeOwnColours();
  const std::vector<KeptFont> fonts = takeFonts();
  // The old sheet goes first, so that the style change below repolishes plain widgets.
  qApp->setStyleSheet(QString());
  if (const InternalSkin* skin = findSkin(name)) {
    const QString stem = QStringLiteral(":/skins/") + QLatin1String(skin->stem);
    QApplication::setStyle(kSkinBaseStyle);
    QApplication::setPalette(readPalette(stem + ".json"));
    qApp->setStyleSheet(QString::fromUtf8(readResource(stem + ".qss")));
  } else {
    QApplication::setStyle(plainStyleName());
    QApplication::setPalette(QApplication::style()->standardPalette());
  }
  giveBackOwnColours(ownColours);
  giveBackFonts(fonts);
}

}  // namespace varnel
