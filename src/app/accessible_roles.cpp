// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/accessible_roles.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "app/link_label.h"
#include "app/release_table_accessible.h"
#include "app/release_table_view.h"

namespace varnel {
namespace {

// Gives link labels, release tables and bare top-level windows the accessible interfaces that Qt
// would not pick for them. Qt calls the registered factory with a class name and an object; the
// factory answers with an interface for an object it recognises and with null otherwise, which
// leaves the object to Qt. A link's interface falls back on the label's visible text and turns the
// press action into the label's own activation.
class AccessibleLink : public QAccessibleWidget {
 public:
  explicit AccessibleLink(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

  QString text(QAccessible::Text t) const override {
    const QString shown = static_cast<const LinkLabel*>(widget())->text();
    const QString own = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && own.isEmpty()) return shown;
    // The address itself, unless the name says it already.
    if (t == QAccessible::Description && own.isEmpty() &&
        !QAccessibleWidget::text(QAccessible::Name).contains(shown)) {
      return shown;
    }
    return own;
  }

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == pressAction()) {
      static_cast<LinkLabel*>(widget())->activate();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }
};

// Windows built straight on QWidget (the frameless main window and pop-ups) would be
// reported as mere panels.
bool isPlainWindow(QObject* object) {
  // The widget check comes first because it makes the cast valid. Only direct subclasses of
  // QWidget pass; a window derived from QDialog, say, keeps the role Qt gives it.
  return object->isWidgetType() && static_cast<QWidget*>(object)->isWindow() &&
         object->metaObject()->superClass() == &QWidget::staticMetaObject;
}

QAccessibleInterface* roleFactory(const QString& className, QObject* object) {
  // After a null answer Qt asks again with the name of each superclass. Answering only for the
  // object's own class settles it in one round, and the casts below still catch subclasses.
  if (object == nullptr || className != QLatin1String(object->metaObject()->className())) {
    return nullptr;
  }
  if (auto* link = qobject_cast<LinkLabel*>(object)) return new AccessibleLink(link);
  if (auto* table = qobject_cast<ReleaseTableView*>(object)) {
    return makeReleaseTableAccessible(table);
  }
  if (isPlainWindow(object)) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void installAccessibleRoles() {
  // The static's initialiser runs on the first call only, so later calls register nothing more.
  static const bool installed = [] {
    QAccessible::installFactory(roleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace varnel
