// SPDX-License-Identifier: GPL-3.0-or-later
#include "releases/popup_placement.h"

namespace varnel {

int PopUpOffset = 0;

PopUpPlace placePopUp(int workAreaWidth, int workAreaHeight, int outerWidth, int outerHeight) {
  PopUpPlace place;
  place.top = workAreaHeight - outerHeight - PopUpOffset;
  place.left = workAreaWidth - outerWidth;
  PopUpOffset += outerHeight;
  // The column goes on only while the next top stays at least 10 pixels below the screen's
  // top; otherwise the next pop-up starts again at the bottom.
  if (workAreaHeight - outerHeight - 10 < PopUpOffset) {
    PopUpOffset = 0;
  }
  return place;
}

}  // namespace varnel
