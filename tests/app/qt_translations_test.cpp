// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qt_translations.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTranslator>
#include <memory>

namespace varnel {
namespace {

TEST(QtTranslations, QtsOwnTextsAreRussian) {
  installQtTranslations(*QCoreApplication::instance());
  QLineEdit edit;
  const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    if (!action->isSeparator()) texts << action->text();
  }
  // The editor's menu: undo, redo, cut, copy, paste, delete, select all.
  ASSERT_FALSE(texts.isEmpty());
  for (const QString& text : texts) {
    bool cyrillic = false;
    for (const QChar c : text) cyrillic = cyrillic || c.script() == QChar::Script_Cyrillic;
    EXPECT_TRUE(cyrillic) << text.toStdString();
  }
  // Leave the other tests Qt's English.
  for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
}

}  // namespace
}  // namespace varnel
