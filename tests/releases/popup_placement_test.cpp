// SPDX-License-Identifier: GPL-3.0-or-later
#include "releases/popup_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnel {
namespace {

class PopUpPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override { PopUpOffset = 0; }
  void TearDown() override { PopUpOffset = 0; }
};

TEST_F(PopUpPlacementTest, StacksUpwardsAndStartsAgainAtTheBottom) {
  const int width = 1920;
  const int height = 1040;
  std::vector<int> tops;
  for (int i = 0; i < 12; ++i) {
    const PopUpPlace place = placePopUp(width, height, 366, 103);
    EXPECT_EQ(place.left, width - 366);
    tops.push_back(place.top);
  }
  EXPECT_EQ(tops, (std::vector<int>{937, 834, 731, 628, 525, 422, 319, 216, 113, 10, 937, 834}));
}

TEST_F(PopUpPlacementTest, WorkAreaWithRoomForOneGoesBackEveryTime) {
  // The second place would have its top 9 pixels below the screen's top: never used.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(placePopUp(800, 215, 366, 103).top, 112);
  }
  EXPECT_EQ(PopUpOffset, 0);
}

TEST_F(PopUpPlacementTest, OffsetCarriesOverToTheNextCaller) {
  // A later refresh goes on above the pop-ups of an earlier one.
  placePopUp(1920, 1040, 366, 103);
  EXPECT_EQ(PopUpOffset, 103);
  EXPECT_EQ(placePopUp(1280, 1040, 366, 103).top, 834);
}

}  // namespace
}  // namespace varnel
