// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

namespace varnel {

// Qt's own texts (an editor's context menu, the standard buttons, accessible names, the
// command line's usage) in Russian, like the rest of the program. Without Qt's translation
// files they stay English; that is no error.
void installQtTranslations(QCoreApplication& application);

}  // namespace varnel
