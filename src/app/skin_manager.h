// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace varnel {

// The skin layer: eight built-in looks, each a Qt style sheet with its palette compiled
// into the program. Making a skin active applies it at once to every window.
class SkinManager : public QObject {
  Q_OBJECT

 public:
  explicit SkinManager(QObject* parent = nullptr);

  int internalSkinCount() const;
  QString internalSkinName(int index) const;

  // A name that is none of the built-in skins (the empty one included) gives the plain
  // look of the toolkit and still becomes the active name.
  void setActiveSkin(const QString& name);
  QString activeSkinName() const { return active_; }

 private:
  QString active_;
};

}  // namespace varnel
