// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace varnel::test {

// Each widget is told to screen readers under its name.
inline void expectAccessibleNames(const std::vector<std::pair<QWidget*, const char*>>& named) {
  for (const auto& [widget, name] : named) {
    SCOPED_TRACE(widget->objectName().toStdString());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(name));
  }
}

}  // namespace varnel::test
