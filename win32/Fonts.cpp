#include "Fonts.h"

#include <algorithm>
#include <utility>

TScale ScaleOf(HWND window) { return TScale(static_cast<int>(GetDpiForWindow(window))); }

TFontHandle NewDesignFont(const TScale& scale, bool underlined) {
  LOGFONTW font{};
  font.lfHeight = -scale(11);
  font.lfWeight = FW_NORMAL;
  font.lfUnderline = underlined ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  wcscpy_s(font.lfFaceName, L"Tahoma");
  return TFontHandle(CreateFontIndirectW(&font));
}

HFONT FontOf(HWND window) {
  return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
}

TEXTMETRICW FontMetrics(HWND window, HFONT font) {
  TEXTMETRICW metrics{};
  HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, font);
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics;
}

SIZE TextExtent(HWND window, HFONT font, std::wstring_view text) {
  SIZE size{};
  HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size;
}

RECT TextInk(HWND window, HFONT font, std::wstring_view text) {
  const SIZE extent = TextExtent(window, font, text);
  const RECT cell{0, 0, extent.cx, extent.cy};
  // Room on every side for what reaches past the cell.
  const int room = extent.cy;
  const int width = extent.cx + 2 * room;
  const int height = extent.cy + 2 * room;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // the first row at the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP bitmap =
      dc == nullptr ? nullptr : CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) {
    // Without the memory to draw it, the cell is the best guess.
    if (dc != nullptr) DeleteDC(dc);
    return text.empty() ? RECT{} : cell;
  }
  const HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  const HGDIOBJ old_font = SelectObject(dc, font);
  const RECT all{0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT at{room, room, room + extent.cx, room + extent.cy};
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &at,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  GdiFlush();
  RECT ink{width, height, 0, 0};
  const auto* pixels = static_cast<const DWORD*>(bits);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((pixels[y * width + x] & 0xFFFFFF) == 0xFFFFFF) continue;
      ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
             std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
    }
  }
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  if (ink.left >= ink.right) return {};
  OffsetRect(&ink, -room, -room);
  return ink;
}

RECT DrawnArea(HWND window, HFONT font, std::wstring_view text) {
  const SIZE extent = TextExtent(window, font, text);
  RECT area{0, 0, extent.cx, extent.cy};
  const RECT ink = TextInk(window, font, text);
  if (ink.left < ink.right) UnionRect(&area, &area, &ink);
  return area;
}

void NarrowFontUntil(HWND control, TFontHandle& narrowed, const std::function<bool()>& fits) {
  if (fits()) return;
  const HFONT font = FontOf(control);
  LOGFONTW design{};
  GetObjectW(font, sizeof design, &design);
  const LONG average_width = FontMetrics(control, font).tmAveCharWidth;
  for (int stretch = 95; stretch >= 65 && !fits(); stretch -= 5) {
    LOGFONTW narrow = design;
    narrow.lfWidth = MulDiv(average_width, stretch, 100);
    TFontHandle next(CreateFontIndirectW(&narrow));
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(next.get()), TRUE);
    // The font it replaces goes only once the control no longer draws in it.
    narrowed = std::move(next);
  }
}
