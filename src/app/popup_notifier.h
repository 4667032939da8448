#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "releases/refresh.h"

namespace varnel {

// Announces a change found by a refresh with a new TfmPopUp owned by the given window,
// and returns once it has faded in.
class PopUpNotifier : public UpdateNotifier {
 public:
  explicit PopUpNotifier(QWidget* owner = nullptr) : owner_(owner) {}

  // Until the main window exists the program may give another owner.
  void setOwner(QWidget* owner) { owner_ = owner; }
  QWidget* owner() const { return owner_; }

  void showUpdate(const std::string& product, const std::string& date, const std::string& release,
                  const std::string& link) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace varnel
