// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "app/tfm_popup.h"
#include "releases/refresh.h"

namespace varnel {

// Announces a change found by a refresh with a new TfmPopUp owned by the given window,
// and returns once it has faded in.
class PopUpNotifier : public UpdateNotifier {
 public:
  explicit PopUpNotifier(QWidget* owner = nullptr) : owner_(owner) {}

  // Throws Cancelled, once the pop-up is shown, when cancel() came during its fade.
  void showUpdate(const std::string& product, const std::string& date, const std::string& release,
                  const std::string& link) override;
  // The program is quitting: the fading pop-up stops fading, and the refresh that shows it
  // ends at this row.
  void cancel();

 private:
  QPointer<QWidget> owner_;
  QPointer<TfmPopUp> fading_;
  bool cancelled_ = false;
};

}  // namespace varnel
