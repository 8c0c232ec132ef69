// Where TForm1's controls go: their designed places and fonts at the
// window's DPI, the panels aligned to the client area, the resize rule
// applied, the tab order and the focus that the keyboard finds, the first
// placement on the desktop. Building the controls and connecting them is
// Unit1.cpp's.
#include <algorithm>
#include <iterator>
#include <utility>

#include "Design.h"
#include "Unit1.h"

namespace design = tessarin::window::design;
using tessarin::window::CountText;
using tessarin::window::kLargestShownCount;

namespace {

// The 16 x 16 button image `name`, drawn at `scale`.
TIconHandle LoadButtonImage(const wchar_t* name, const TScale& scale) {
  return TIconHandle(static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_ICON, scale(16), scale(16), LR_DEFAULTCOLOR)));
}

}  // namespace

TBounds TForm1::Scaled(const design::Bounds& designed) const {
  return {scale_(designed.left), scale_(designed.top), scale_(designed.width),
          scale_(designed.height)};
}

// The keyboard's tab order follows the order of the controls among their
// siblings: the path fields first, the buttons after, the Black List's save
// button before the White List's, then the two boxes.
void TForm1::SetTabOrder() {
  const HWND order[] = {Edit1.Handle(),   Edit2.Handle(),   Button1.Handle(), Button2.Handle(),
                        Button3.Handle(), Button5.Handle(), Button4.Handle()};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    SetWindowPos(order[i], order[i - 1], 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  focus_ = Edit1.Handle();
}

void TForm1::OnActivate(HWND /*window*/, UINT state, HWND /*other*/, BOOL minimized) {
  // As a dialog does: the control that had the focus when the window was
  // left gets it back when the window is active again.
  if (state == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(handle_, focus)) focus_ = focus;
  } else if (!minimized && focus_ != nullptr && IsWindow(focus_)) {
    SetFocus(focus_);
  }
}

// A multi-line box passes Tab on: the focus moves to the next control in
// the tab order, or with Shift to the one before.
void TForm1::OnNextControl(bool backwards) {
  HWND next = GetNextDlgTabItem(handle_, GetFocus(), backwards);
  if (next != nullptr) SetFocus(next);
}

// Gives every control the design font and every button its image at the
// window's DPI, and puts the controls in their designed places.
void TForm1::ApplyScale() {
  TFontHandle font = NewDesignFont(scale_);
  const TControl* controls[] = {&GroupBox1, &Label1,  &Edit1,   &Button1, &Label2,
                                &Edit2,     &Button2, &Button3, &Button4, &Button5,
                                &Label3,    &Memo1,   &Label4,  &Memo2,   &StatusBar1};
  for (const TControl* control : controls) {
    SendMessageW(control->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  }
  font_ = std::move(font);
  Label5.SetScale(scale_);

  TIconHandle run = LoadButtonImage(L"RUN", scale_);
  TIconHandle save_white = LoadButtonImage(L"SAVE_WHITE", scale_);
  TIconHandle save_black = LoadButtonImage(L"SAVE_BLACK", scale_);
  Button3.SetImage(run.get());
  Button4.SetImage(save_white.get());
  Button5.SetImage(save_black.get());
  run_image_ = std::move(run);
  save_white_image_ = std::move(save_white);
  save_black_image_ = std::move(save_black);

  PlaceDesigned();
}

void TForm1::PlaceDesigned() {
  const TScale& s = scale_;
  const auto place = [&s](TLabel& label, design::Point at) { label.PlaceAt(s(at.left), s(at.top)); };
  // The headings' panels cut what is above their top.
  const auto place_heading = [&s](TLabel& label, design::Point at) {
    const int lower = std::max(0, s(design::kHeadingGlyphTop) - label.GlyphTop());
    label.PlaceAt(s(at.left), s(at.top) + lower);
  };
  place(Label1, design::kLabel1);
  Edit1.SetBounds(Scaled(design::kEdit1));
  Button1.SetBounds(Scaled(design::kButton1));
  place(Label2, design::kLabel2);
  Edit2.SetBounds(Scaled(design::kEdit2));
  Button2.SetBounds(Scaled(design::kButton2));
  Button3.SetBounds(Scaled(design::kButton3));
  Button4.SetBounds(Scaled(design::kButton4));
  Button5.SetBounds(Scaled(design::kButton5));
  place_heading(Label3, design::kLabel3);
  place_heading(Label4, design::kLabel4);
  for (TButton* button : {&Button3, &Button4, &Button5}) button->FitCaption();
  // Panel 0 follows the window's width (FormResize); panel 2 reaches the
  // right end, wider than panel 1 at the designed window size.
  for (int panel = 0; panel < TStatusBar::kPanelCount; ++panel) {
    StatusBar1.SetPanelWidth(panel, s(design::kStatusPanelWidths[panel]));
  }
  StatusBar1.FitTexts(1, {Wide(CountText(true, kLargestShownCount)),
                          Wide(CountText(false, kLargestShownCount))});
}

// Places the link label and the progress bar in the status bar: the label
// at its designed size, or larger where the address needs it; the bar as wide
// as FormResize last made it, over the label, which it covers while shown.
void TForm1::PlaceInStatusBar() {
  const TScale& s = scale_;
  TBounds label = Scaled(design::kLabel5);
  label.left = s(design::kLabel5InStatusBar.left);
  label.top = s(design::kLabel5InStatusBar.top);
  const SIZE text = Label5.TextSize();
  label.width = std::max(label.width, static_cast<int>(text.cx));
  label.height = std::max(label.height, static_cast<int>(text.cy));
  Label5.SetBounds(label);
  ProgressBar1.SetBounds({s(design::kProgressBarInStatusBar.left),
                          s(design::kProgressBarInStatusBar.top), ProgressBar1.Bounds().width,
                          s(design::kProgressBar1.height)});
  SetWindowPos(ProgressBar1.Handle(), HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Lays the panels out as aligned: Panel1 and Panel2 at the top, the status
// bar at the bottom, Panel3 in what is left; inside each panel its border,
// and in the list panels the heading above the box.
void TForm1::AlignPanels() {
  const TScale& s = scale_;
  RECT client{};
  GetClientRect(handle_, &client);
  const int width = client.right;
  const int height = client.bottom;
  const int panel1_height = s(design::kPanel1Height);
  const int bar_height = s(design::kStatusBarHeight);
  const int panel3_top = panel1_height + std::max(0, panel2_height_);

  Panel1.SetBounds({0, 0, width, panel1_height});
  const int border1 = s(design::kPanel1Border);
  GroupBox1.SetBounds({border1, border1, width - 2 * border1, panel1_height - 2 * border1});

  Panel2.SetBounds({0, panel1_height, width, panel2_height_});
  Panel3.SetBounds({0, panel3_top, width, height - bar_height - panel3_top});
  StatusBar1.SetBounds({0, height - bar_height, width, bar_height});

  const int border = s(design::kListPanelBorder);
  const int heading = s(design::kHeadingPanelHeight);
  const std::pair<const TPanel*, std::pair<TPanel*, TMemo*>> lists[] = {
      {&Panel2, {&Panel4, &Memo1}}, {&Panel3, {&Panel5, &Memo2}}};
  for (const auto& [panel, inside] : lists) {
    const TBounds outer = panel->Bounds();
    const int inner_width = outer.width - 2 * border;
    inside.first->SetBounds({border, border, inner_width, heading});
    inside.second->SetBounds(
        {border, border + heading, inner_width, outer.height - 2 * border - heading});
  }
}

void TForm1::MoveToDesktopCentre() {
  const UINT dpi = static_cast<UINT>(scale_.dpi());
  RECT outer{0, 0, scale_(design::kClientSize.width), scale_(design::kClientSize.height)};
  AdjustWindowRectExForDpi(&outer, kStyle, FALSE, 0, dpi);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  const design::Point at = design::CentredOn(
      {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
       GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)},
      {width, height});
  SetWindowPos(handle_, nullptr, at.left, at.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::FormResize() {
  RECT outer{};
  GetWindowRect(handle_, &outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  const design::Resized sizes = design::ResizeRule(width, height, scale_);
  panel2_height_ = sizes.panel2_height;
  StatusBar1.SetPanelWidth(0, sizes.status_panel0_width);
  TBounds bar = ProgressBar1.Bounds();
  bar.width = sizes.progress_bar_width;
  ProgressBar1.SetBounds(bar);
  AlignPanels();
}

void TForm1::OnDpiChanged(int dpi, const RECT& suggested) {
  scale_ = TScale(dpi);
  ApplyScale();
  PlaceInStatusBar();
  SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}
