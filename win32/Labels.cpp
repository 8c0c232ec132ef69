#include "Labels.h"

#include <windowsx.h>

#include <string>
#include <utility>

namespace {

// The window class of the link label.
constexpr wchar_t kLinkLabelClass[] = L"TLinkLabel";

}  // namespace

// ---- TLabel ----

void TLabel::Create(HWND parent, std::wstring_view text) {
  // On one line: a label one pixel too narrow for its text would wrap its
  // last word out of sight.
  TControl::Create(L"STATIC", text, WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, parent);
}

void TLabel::PlaceAt(int left, int top) {
  const RECT drawn = DrawnArea(handle_, FontOf(handle_), Text());
  SetBounds({left, top, drawn.right, drawn.bottom});
}

int TLabel::GlyphTop() const {
  const HFONT font = FontOf(handle_);
  const RECT ink = TextInk(handle_, font, Text());
  return ink.top < ink.bottom ? ink.top : FontMetrics(handle_, font).tmHeight;
}

// ---- TLinkLabel ----

void TLinkLabel::Create(HWND parent, std::wstring_view text, Handlers handlers) {
  handlers_ = std::move(handlers);
  RegisterControlClass(kLinkLabelClass, WindowProc, IDC_HAND);
  handle_ = CreateWindowExW(0, kLinkLabelClass, std::wstring(text).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                            Module(), this);
  Attach();
}

void TLinkLabel::SetScale(const TScale& scale) {
  plain_font_ = NewDesignFont(scale);
  underlined_font_ = NewDesignFont(scale, /*underlined=*/true);
  InvalidateRect(handle_, nullptr, TRUE);
}

void TLinkLabel::SetUnderlined(bool underlined) {
  if (underlined_ == underlined) return;
  underlined_ = underlined;
  InvalidateRect(handle_, nullptr, TRUE);
}

SIZE TLinkLabel::TextSize() const {
  const RECT drawn = DrawnArea(handle_, ShownFont(), Text());
  return {drawn.right, drawn.bottom};
}

LRESULT CALLBACK TLinkLabel::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* label = static_cast<TLinkLabel*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    label->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(label));
  }
  auto* label = reinterpret_cast<TLinkLabel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (label == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return label->HandleMessage(message, wparam, lparam);
}

LRESULT TLinkLabel::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      const HDC dc = BeginPaint(handle_, &paint);
      Paint(dc);
      EndPaint(handle_, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wparam));
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(ShownFont());
    case WM_MOUSEMOVE:
      if (!tracking_leave_) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, handle_, 0};
        tracking_leave_ = TrackMouseEvent(&track) != FALSE;
      }
      if (handlers_.mouse_move) handlers_.mouse_move();
      return 0;
    case WM_MOUSELEAVE:
      tracking_leave_ = false;
      if (handlers_.mouse_leave) handlers_.mouse_leave();
      return 0;
    case WM_LBUTTONUP: {
      RECT client{};
      GetClientRect(handle_, &client);
      const POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      if (PtInRect(&client, at) && handlers_.click) handlers_.click();
      return 0;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(handle_, message, wparam, lparam);
}

void TLinkLabel::Paint(HDC dc) {
  RECT client{};
  GetClientRect(handle_, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const HGDIOBJ old = SelectObject(dc, ShownFont());
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkMode(dc, TRANSPARENT);
  const std::wstring text = Text();
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}
