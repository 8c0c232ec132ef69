// The design's rules for where the window goes, without a toolkit.
#include <gtest/gtest.h>

#include "Design.h"

namespace tessarin::window {
namespace {

TEST(DesignTest, FirstPlaceIsCentredOnTheDesktopButNeverOffItsTopLeft) {
  const struct {
    const char* name;
    // Left, top, width, height: -1280 + 3200 / 2 puts the third case's centre at 320, so a 640
    // wide window starts at 0.
    design::Bounds desktop;
    design::Size outer;
    // The lower limit is the desktop's own edge, not 0: in the last case -100 + 300 - 320 = -120
    // becomes -100.
    int left;
    int top;
  } cases[] = {
      {"centred", {0, 0, 1920, 1080}, {640, 531}, 640, 275},
      {"odd sizes round towards the top left", {0, 0, 1025, 769}, {641, 531}, 192, 119},
      {"a monitor left of and above the primary", {-1280, -200, 3200, 1280}, {640, 540}, 0, 170},
      {"larger than the desktop", {0, 0, 600, 400}, {640, 531}, 0, 0},
      {"larger than a desktop that starts left of 0", {-100, -50, 600, 400}, {640, 531}, -100, -50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const design::Point at = design::CentredOn(c.desktop, c.outer);
    EXPECT_EQ(at.left, c.left);
    // The first case needs 540 - 265 = 275; halving the difference, 549, in integers would give
    // 274.
    EXPECT_EQ(at.top, c.top);
  }
}

}  // namespace

}  // namespace tessarin::window
