// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include "app/link_label.h"

class QKeyEvent;
class QLabel;

namespace varnel {

class CaptionBar;

// The small stay-on-top window that announces one changed release. It places itself at
// the right edge of the primary screen's work area when it is created, stacked above the
// earlier ones; closing it only hides it, and its owner destroys it.
class TfmPopUp : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kOuterWidth = 366;
  static constexpr int kOuterHeight = 103;
  static constexpr int kFadeSteps = 225;

  explicit TfmPopUp(QWidget* owner);

  // Fills the labels with the texts (without bidirectional controls; the link as it will be
  // opened: shownLink), shows the window and fades it in to opacity 225/255; returns when the fade
  // has ended. Events are processed between steps.
  void ShowUpdate(const QString& product, const QString& date, const QString& release,
                  const QString& link);
  // Ends a running fade at its current step (the program is quitting).
  void stopFading() { fadeStopped_ = true; }

  // The pause between two fade steps, 5 ms in the program. Tests set 0.
  static void setFadeStepMilliseconds(int milliseconds);

  CaptionBar* captionBar = nullptr;
  QWidget* clientArea = nullptr;  // everything under the caption bar
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* lbProduct = nullptr;
  QLabel* lbDate = nullptr;
  QLabel* lbRelease = nullptr;
  LinkLabel* lbLink = nullptr;

  void lbLinkClick();
  void lbLinkMouseMove();
  void lbLinkMouseLeave();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool fadeStopped_ = false;
};

}  // namespace varnel
