#include "app/skin_manager.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <array>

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
  emit skinChanged(name);
}

}  // namespace varnel
