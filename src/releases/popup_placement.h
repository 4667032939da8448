// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace varnel {

// How far above the bottom of the work area the next pop-up's lower edge goes.
extern int PopUpOffset;

struct PopUpPlace {
  int left = 0;
  int top = 0;
};

// Places a new pop-up at the right edge of the work area, stacked above the earlier ones,
// and moves PopUpOffset on. The work area's width and height serve as its right and bottom.
PopUpPlace placePopUp(int workAreaWidth, int workAreaHeight, int outerWidth, int outerHeight);

}  // namespace varnel
