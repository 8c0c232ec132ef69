// The window as designed: the sizes and places of its controls, in pixels
// at 96 dpi, and the rule that sizes its parts when the window is resized.
// Each toolkit's TForm1 builds its controls from this table.
#ifndef TESSARIN_WINDOW_DESIGN_H_
#define TESSARIN_WINDOW_DESIGN_H_

#include <algorithm>

namespace tessarin::window::design {

struct Point {
  int left;
  int top;
};
struct Size {
  int width;
  int height;
};
// A place and a size in the parent's client area.
struct Bounds {
  int left;
  int top;
  int width;
  int height;
};

// The window's client area.
inline constexpr Size kClientSize{632, 503};

// Panel1, at the top, and the group box filling it inside its border.
inline constexpr int kPanel1Height = 177;
inline constexpr int kPanel1Border = 10;
// In the group box.
inline constexpr Point kLabel1{15, 22};
inline constexpr Bounds kEdit1{15, 41, 505, 21};
inline constexpr Bounds kButton1{526, 39, 75, 25};
inline constexpr Point kLabel2{15, 70};
inline constexpr Bounds kEdit2{15, 89, 505, 21};
inline constexpr Bounds kButton2{526, 87, 75, 25};
inline constexpr Bounds kButton3{15, 120, 234, 26};
inline constexpr Bounds kButton4{320, 120, 138, 26};
inline constexpr Bounds kButton5{464, 120, 138, 26};
// Designed in the group box, moved into the status bar at creation; the
// label may be wider where its address needs it.
inline constexpr Bounds kLabel5{280, 0, 92, 13};
inline constexpr Bounds kProgressBar1{320, 18, 150, 17};

// Panel2 (the White List, below Panel1) and Panel3 (the Black List, the rest
// above the status bar): a border, a heading panel at the top, the box
// filling the rest.
inline constexpr int kPanel2Height = 144;
inline constexpr int kListPanelBorder = 8;
inline constexpr int kHeadingPanelHeight = 15;
inline constexpr Point kLabel3{2, -2};
inline constexpr Point kLabel4{2, -3};
// The headings are placed for Tahoma at 8 points, whose tallest glyphs start
// this many pixels below a label's top: the Black List heading, designed 3
// pixels above its panel, shows them from the panel's first row. Where a
// system's font reaches higher, a heading goes lower by the difference.
inline constexpr int kHeadingGlyphTop = 3;

// The status bar, at the bottom, its panels' widths, and where the link
// label and the progress bar sit on it.
inline constexpr int kStatusBarHeight = 19;
inline constexpr int kStatusPanelWidths[] = {300, 150, 150};
inline constexpr Point kLabel5InStatusBar{8, 3};
inline constexpr Point kProgressBarInStatusBar{1, 1};

// What a resize sets, from the window's outer size.
struct Resized {
  int panel2_height;
  int status_panel0_width;
  int progress_bar_width;
};
// Returns the sizes for a window of outer size `outer_width` x
// `outer_height` (frame and caption included): Panel2 half the height less
// 115, status panel 0 the width less 320, the progress bar 3 narrower than
// that panel; `scale` turns designed pixels into the window's. Nothing is
// clamped: a very small window gives negative sizes.
template <typename Scale>
[[nodiscard]] constexpr Resized ResizeRule(int outer_width, int outer_height, Scale scale) {
  const int panel0 = outer_width - scale(320);
  return {outer_height / 2 - scale(115), panel0, panel0 - scale(3)};
}
[[nodiscard]] constexpr Resized ResizeRule(int outer_width, int outer_height) {
  return ResizeRule(outer_width, outer_height, [](int designed) { return designed; });
}

// Returns where the outer rectangle of a window `outer` in size goes as the
// window first appears: centred on the desktop `desktop` (the virtual
// screen, all monitors), but never above or left of its top left corner.
[[nodiscard]] constexpr Point CentredOn(const Bounds& desktop, Size outer) {
  return {std::max(desktop.left, desktop.left + desktop.width / 2 - outer.width / 2),
          std::max(desktop.top, desktop.top + desktop.height / 2 - outer.height / 2)};
}

}  // namespace tessarin::window::design

#endif  // TESSARIN_WINDOW_DESIGN_H_
