#pragma once

class QWidget;

namespace varnel {

class TfmHelp;
extern TfmHelp* fmHelp;

// Creates the help window, shows it modally and destroys it when the user closes it.
void showHelpWindow(QWidget* owner);

}  // namespace varnel
