// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace varnel {

// The fixed help window: three text blocks and two pictures, nothing more.
class TfmHelp : public QDialog {
  Q_OBJECT

 public:
  explicit TfmHelp(QWidget* parent = nullptr);

  QPlainTextEdit* Memo1 = nullptr;
  QLabel* Image1 = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
  QLabel* Image2 = nullptr;
  QPlainTextEdit* Memo3 = nullptr;
};

extern TfmHelp* fmHelp;

// Creates the help window, shows it modally and destroys it when the user closes it.
void showHelpWindow(QWidget* owner);

// The help window's texts and pictures, for those who check or remake them.
QString helpText(int block);  // block 1, 2 or 3, lines separated by '\n'
extern const char* const kHelpTablesPicture;
extern const char* const kHelpPopUpPicture;

}  // namespace varnel
