// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;

namespace varnel {

class SkinManager;

// The options page of the main window: three check boxes and the list of skins.
class OptionsPage : public QWidget {
  Q_OBJECT

 public:
  // The size the page was laid out for; its group boxes keep their distances to the edges.
  static constexpr QSize kDesignSize{655, 422};

  OptionsPage(SkinManager& skins, QWidget* parent = nullptr);

  QGroupBox* sGroupBox1 = nullptr;
  QGroupBox* sGroupBox2 = nullptr;
  QGroupBox* sGroupBox3 = nullptr;
  QCheckBox* cbAutoRun = nullptr;
  QCheckBox* cbStartMinimized = nullptr;
  QCheckBox* cbAutoMode = nullptr;
  QLabel* Label1 = nullptr;
  QListWidget* lbSkin = nullptr;

  void tabOptionsShow();
  void lbSkinClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  SkinManager& skins_;
};

}  // namespace varnel
