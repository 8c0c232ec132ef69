#include "Button.h"

#include <string>
#include <utility>

namespace {

// The room, at 96 dpi, between a button's edge and its image or caption on
// either side: the frame and some air.
constexpr int kButtonMargin = 5;
// The room, at 96 dpi, between a button's image and its caption.
constexpr int kImageGap = 3;

// The width of the image a button shows, 0 for none.
int ImageWidth(HWND button) {
  const auto image = reinterpret_cast<HICON>(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0));
  ICONINFO info{};
  if (image == nullptr || !GetIconInfo(image, &info)) return 0;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

// The room between the image a button shows and its caption, 0 for no image.
int ImageGap(HWND button) { return ImageWidth(button) > 0 ? ScaleOf(button)(kImageGap) : 0; }

}  // namespace

void TButton::Create(HWND parent, std::wstring_view caption, std::function<void()> click) {
  TControl::Create(L"BUTTON", caption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, parent);
  click_ = std::move(click);
}

std::optional<LRESULT> TButton::HandleNotification(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
    if (click_) click_();
    return 0;
  }
  if (message == WM_NOTIFY && draws_label_ &&
      reinterpret_cast<const NMHDR*>(lparam)->code == NM_CUSTOMDRAW) {
    return DrawLabel(*reinterpret_cast<const NMCUSTOMDRAW*>(lparam));
  }
  return std::nullopt;
}

void TButton::SetImage(HICON image) {
  draws_label_ = true;
  SendMessageW(handle_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(image));
}

bool TButton::CaptionFits() const {
  // As DrawLabel lays them out: image and caption side by side, centred.
  const LONG caption = TextExtent(handle_, FontOf(handle_), Text()).cx;
  return caption + ImageWidth(handle_) + ImageGap(handle_) + 2 * ScaleOf(handle_)(kButtonMargin) <=
         Bounds().width;
}

LRESULT TButton::DrawLabel(const NMCUSTOMDRAW& draw) const {
  if (draw.dwDrawStage != CDDS_PREPAINT) return CDRF_DODEFAULT;
  RECT client{};
  GetClientRect(handle_, &client);
  const HDC dc = draw.hdc;
  const HFONT font = FontOf(handle_);
  const std::wstring caption = Text();
  const LONG caption_width = TextExtent(handle_, font, caption).cx;
  const auto image = reinterpret_cast<HICON>(SendMessageW(handle_, BM_GETIMAGE, IMAGE_ICON, 0));
  const int image_width = ImageWidth(handle_);
  const int gap = ImageGap(handle_);
  const bool enabled = IsWindowEnabled(handle_) != FALSE;
  // A pushed button's label moves a pixel down and right, as the system's does.
  const int pushed = (draw.uItemState & CDIS_SELECTED) != 0 ? 1 : 0;
  const int left =
      (client.right - image_width - gap - static_cast<int>(caption_width)) / 2 + pushed;
  if (image != nullptr) {
    DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(image), 0, left,
               (client.bottom - image_width) / 2 + pushed, image_width, image_width,
               DST_ICON | (enabled ? DSS_NORMAL : DSS_DISABLED));
  }
  RECT text{left + image_width + gap, pushed, client.right, client.bottom + pushed};
  const HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old_font);
  if ((draw.uItemState & CDIS_FOCUS) != 0 &&
      (SendMessageW(handle_, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0) {
    RECT focus = client;
    const int inset = ScaleOf(handle_)(3);
    InflateRect(&focus, -inset, -inset);
    DrawFocusRect(dc, &focus);
  }
  return CDRF_SKIPDEFAULT;
}

void TButton::FitCaption() {
  NarrowFontUntil(handle_, narrowed_font_, [this] { return CaptionFits(); });
}
