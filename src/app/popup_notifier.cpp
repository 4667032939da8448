// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/popup_notifier.h"

#include "app/tfm_popup.h"
#include "infra/varnel_error.h"

namespace varnel {

void PopUpNotifier::showUpdate(const std::string& product, const std::string& date,
                               const std::string& release, const std::string& link) {
  auto* popUp = new TfmPopUp(owner_);
  // Without an owner nothing would ever destroy the window, so it goes when it is closed.
  if (owner_.isNull()) popUp->setAttribute(Qt::WA_DeleteOnClose);
  fading_ = popUp;
  popUp->ShowUpdate(QString::fromStdString(product), QString::fromStdString(date),
                    QString::fromStdString(release), QString::fromStdString(link));
  fading_ = nullptr;
  if (cancelled_) throw Cancelled();
}

void PopUpNotifier::cancel() {
  cancelled_ = true;
  if (!fading_.isNull()) fading_->stopFading();
}

}  // namespace varnel
