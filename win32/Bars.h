// The bars along the window's foot: the status bar and the progress bar.
#ifndef TESSARIN_WIN32_BARS_H_
#define TESSARIN_WIN32_BARS_H_

#include <windows.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Control.h"
#include "Fonts.h"

// A status bar of three panels, each with a width and a text; the last
// panel reaches the right end. It has a size grip and keeps the height it is
// given.
class TStatusBar : public TControl {
 public:
  static constexpr int kPanelCount = 3;

  void Create(HWND parent);
  [[nodiscard]] int PanelWidth(int panel) const { return widths_.at(panel); }
  // Sets the width of `panel`; a negative one leaves the panel no room.
  void SetPanelWidth(int panel, int width);
  [[nodiscard]] std::wstring PanelText(int panel) const;
  void SetPanelText(int panel, std::wstring_view text);

  // Returns whether `text` shows whole in `panel` at its present width, with
  // room on either side, measured in the font the bar has.
  [[nodiscard]] bool ShowsWhole(int panel, std::wstring_view text) const;
  // Narrows the bar's font step by step, to two thirds of its width at
  // most, until every one of `texts` shows whole in `panel`. Call after
  // every change of font or of the panel's width.
  void FitTexts(int panel, const std::vector<std::wstring>& texts);

 private:
  std::array<int, kPanelCount> widths_{};
  TFontHandle narrowed_font_;  // the font the bar shows when narrowed
};

// A progress bar moved one step at a time. A run takes a step for every
// line, millions for big lists, and redrawing the bar each time would cost
// more than the step: the position is kept here, and the drawn bar follows
// it when its filled part would change, and at either end.
class TProgressBar : public TControl {
 public:
  void Create(HWND parent);
  [[nodiscard]] int Maximum() const { return maximum_; }
  // Sets the range to 0 .. `maximum`.
  void SetMaximum(int maximum);
  [[nodiscard]] int Position() const { return position_; }
  // Sets the position; one outside the range is ignored.
  void SetPosition(int position);

 private:
  [[nodiscard]] long long FilledWidth(int position) const;

  int maximum_ = 100;
  int position_ = 0;
  int drawn_ = 0;
};

#endif  // TESSARIN_WIN32_BARS_H_
