#include "Containers.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <optional>
#include <string>

#include "Fonts.h"
#include "WideText.h"

namespace {

// The window class of the panel.
constexpr wchar_t kPanelClass[] = L"TPanel";

// The room, at 96 dpi, between a group box's left edge and its caption, and
// between the caption and the frame's line on either side of it.
constexpr int kCaptionIndent = 8;
constexpr int kCaptionGap = 2;

// Hands the commands and notifications of a container's controls back to
// them; sends those they leave on to the container's parent, with the
// request of a multi-line box for the next control in the tab order and the
// controls' questions for their colours, so that the main window answers
// them all. Returns whether `message` was one of them.
bool HandleForControls(HWND container, UINT message, WPARAM wparam, LPARAM lparam,
                       LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
      if (const std::optional<LRESULT> answer =
              ReflectToControl(container, message, wparam, lparam)) {
        result = *answer;
        return true;
      }
      [[fallthrough]];
    case WM_NEXTDLGCTL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      result = SendMessageW(GetParent(container), message, wparam, lparam);
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (HandleForControls(window, message, wparam, lparam, result)) return result;
  return DefWindowProcW(window, message, wparam, lparam);
}

// Draws the frame of `box` in `frame`: as its theme draws a group box's
// where it has one, else etched.
void DrawGroupBoxFrame(HWND box, HDC dc, RECT frame) {
  const HTHEME theme = OpenThemeData(box, L"BUTTON");
  if (theme == nullptr) {
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    return;
  }
  const int state = IsWindowEnabled(box) ? GBS_NORMAL : GBS_DISABLED;
  DrawThemeBackground(theme, dc, BP_GROUPBOX, state, &frame, nullptr);
  CloseThemeData(theme);
}

// Draws the group box's frame and its caption into `dc`: the frame's top
// line runs through the middle of the caption's line, left open for the
// caption as wide as its text is drawn, with room on either side. The
// system's own drawing leaves a gap measured in a font of its own on some
// systems, where the line crosses the caption's last letter.
void PaintGroupBox(HWND box, HDC dc) {
  RECT client{};
  GetClientRect(box, &client);
  const HFONT font = FontOf(box);
  const std::wstring caption = WindowText(box);
  const TScale scale = ScaleOf(box);
  const int indent = scale(kCaptionIndent);
  const int gap = scale(kCaptionGap);
  const RECT drawn = DrawnArea(box, font, caption);

  RECT frame = client;
  frame.top = FontMetrics(box, font).tmHeight / 2;
  const int saved = SaveDC(dc);
  if (!caption.empty()) {
    // The caption's rows, however high the frame's line is drawn.
    ExcludeClipRect(dc, indent + drawn.left - gap, 0, indent + drawn.right + gap, drawn.bottom);
  }
  DrawGroupBoxFrame(box, dc, frame);
  RestoreDC(dc, saved);

  RECT text{indent, 0, std::max<LONG>(indent, client.right - indent), drawn.bottom};
  const HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(box) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old_font);
}

LRESULT CALLBACK GroupBoxProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              UINT_PTR /*id*/, DWORD_PTR /*data*/) {
  LRESULT result = 0;
  if (HandleForControls(window, message, wparam, lparam, result)) return result;
  switch (message) {
    case WM_ERASEBKGND: {
      // A group box draws only its frame and caption; as a container it
      // fills the room around its controls too.
      RECT client{};
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, GetSysColorBrush(COLOR_BTNFACE));
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      const HDC dc = BeginPaint(window, &paint);
      PaintGroupBox(window, dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      if ((lparam & PRF_ERASEBKGND) != 0) SendMessageW(window, WM_ERASEBKGND, wparam, 0);
      PaintGroupBox(window, reinterpret_cast<HDC>(wparam));
      return 0;
    case WM_SETTEXT:
    case WM_ENABLE:
      // The system draws the box its own way at once; it is drawn again.
      result = DefSubclassProc(window, message, wparam, lparam);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, GroupBoxProc, 0);
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

void TPanel::Create(HWND parent) {
  RegisterControlClass(kPanelClass, PanelProc, IDC_ARROW);
  TControl::Create(kPanelClass, L"", WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                   WS_EX_CONTROLPARENT, parent);
}

void TGroupBox::Create(HWND parent, std::wstring_view caption) {
  TControl::Create(L"BUTTON", caption, WS_VISIBLE | BS_GROUPBOX, WS_EX_CONTROLPARENT, parent);
  SetWindowSubclass(handle_, GroupBoxProc, 0, 0);
}
