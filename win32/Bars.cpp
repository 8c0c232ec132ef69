#include "Bars.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// The room, at 96 dpi, between a status bar panel's edge and its text on
// either side: the bevel and some air.
constexpr int kPanelMargin = 4;

}  // namespace

// ---- TStatusBar ----

void TStatusBar::Create(HWND parent) {
  // The bar keeps the height and place the window gives it.
  TControl::Create(STATUSCLASSNAMEW, L"",
                   WS_VISIBLE | WS_CLIPCHILDREN | SBARS_SIZEGRIP | CCS_NORESIZE |
                       CCS_NOPARENTALIGN | CCS_NODIVIDER,
                   0, parent);
}

void TStatusBar::SetPanelWidth(int panel, int width) {
  widths_.at(panel) = width;
  // The bar takes the right edge of each panel; the last reaches the end.
  std::array<int, kPanelCount> edges{};
  int edge = 0;
  for (int i = 0; i < kPanelCount - 1; ++i) {
    edge += std::max(0, widths_[i]);
    edges[i] = edge;
  }
  edges.back() = -1;
  SendMessageW(handle_, SB_SETPARTS, kPanelCount, reinterpret_cast<LPARAM>(edges.data()));
}

bool TStatusBar::ShowsWhole(int panel, std::wstring_view text) const {
  RECT part{};
  SendMessageW(handle_, SB_GETRECT, panel, reinterpret_cast<LPARAM>(&part));
  const LONG width = TextExtent(handle_, FontOf(handle_), text).cx;
  return width + 2 * ScaleOf(handle_)(kPanelMargin) <= part.right - part.left;
}

void TStatusBar::FitTexts(int panel, const std::vector<std::wstring>& texts) {
  NarrowFontUntil(handle_, narrowed_font_, [&] {
    return std::ranges::all_of(texts,
                               [&](const std::wstring& text) { return ShowsWhole(panel, text); });
  });
}

std::wstring TStatusBar::PanelText(int panel) const {
  std::wstring text(LOWORD(SendMessageW(handle_, SB_GETTEXTLENGTHW, panel, 0)), L'\0');
  SendMessageW(handle_, SB_GETTEXTW, panel, reinterpret_cast<LPARAM>(text.data()));
  return text;
}

void TStatusBar::SetPanelText(int panel, std::wstring_view text) {
  SendMessageW(handle_, SB_SETTEXTW, panel, reinterpret_cast<LPARAM>(std::wstring(text).c_str()));
}

// ---- TProgressBar ----

void TProgressBar::Create(HWND parent) {
  TControl::Create(PROGRESS_CLASSW, L"", WS_CLIPSIBLINGS, 0, parent);
  SetMaximum(maximum_);
}

void TProgressBar::SetMaximum(int maximum) {
  maximum_ = maximum;
  position_ = std::clamp(position_, 0, maximum_);
  drawn_ = position_;
  SendMessageW(handle_, PBM_SETRANGE32, 0, maximum_);
  SendMessageW(handle_, PBM_SETPOS, position_, 0);
}

void TProgressBar::SetPosition(int position) {
  if (position < 0 || position > maximum_) return;
  position_ = position;
  if (position == drawn_) return;
  if (FilledWidth(position) != FilledWidth(drawn_) || position == 0 || position == maximum_) {
    drawn_ = position;
    SendMessageW(handle_, PBM_SETPOS, position, 0);
  }
}

// The length of the filled part, in pixels, at `position`.
long long TProgressBar::FilledWidth(int position) const {
  RECT client{};
  GetClientRect(handle_, &client);
  return maximum_ <= 0 ? 0 : static_cast<long long>(position) * client.right / maximum_;
}
