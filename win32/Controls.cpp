#include "Controls.h"

#include <commctrl.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <uxtheme.h>
#include <vssym32.h>
#include <windowsx.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "Application.h"
#include "Texts.h"
#include "tessarin/report.h"
#include "tessarin/errors.h"

namespace {

// The window classes of this file's own controls.
constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kLinkLabelClass[] = L"TLinkLabel";

// The longest path the file dialogs return, in UTF-16 code units.
constexpr DWORD kLongestPath = 32768;

// The room, at 96 dpi, between a button's edge and its image or caption on
// either side: the frame and some air.
constexpr int kButtonMargin = 5;
// The room, at 96 dpi, between a button's image and its caption.
constexpr int kImageGap = 3;
// The room, at 96 dpi, between a status bar panel's edge and its text on
// either side: the bevel and some air.
constexpr int kPanelMargin = 4;
// The room, at 96 dpi, between a group box's left edge and its caption, and
// between the caption and the frame's line on either side of it.
constexpr int kCaptionIndent = 8;
constexpr int kCaptionGap = 2;

// Returns the module that holds the program's window classes and resources.
HINSTANCE Module() { return GetModuleHandleW(nullptr); }

// Sends the commands and notifications of a container's controls on to the
// container's parent, with the request of a multi-line box for the next
// control in the tab order and the controls' questions for their colours,
// so that the main window answers them all. Returns whether `message` was
// one of them.
bool PassToParent(HWND container, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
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
  if (PassToParent(window, message, wparam, lparam, result)) return result;
  return DefWindowProcW(window, message, wparam, lparam);
}

// Registers the window class `name` once, with `procedure`.
void RegisterControlClass(const wchar_t* name, WNDPROC procedure, LPCWSTR cursor) {
  WNDCLASSEXW window_class{};
  if (GetClassInfoExW(Module(), name, &window_class)) return;
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = Module();
  window_class.hCursor = LoadCursorW(nullptr, cursor);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = name;
  RegisterClassExW(&window_class);
}

// The size of `text` drawn in `font`.
SIZE TextExtent(HWND window, HFONT font, std::wstring_view text) {
  SIZE size{};
  HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size;
}

// The font a control draws in.
HFONT FontOf(HWND window) {
  return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
}

// The metrics of `font`.
TEXTMETRICW FontMetrics(HWND window, HFONT font) {
  TEXTMETRICW metrics{};
  HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, font);
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics;
}

// The pixels that `text` inks drawn on one line in `font` from the origin,
// as a rectangle (its right and bottom edges outside): some glyphs reach
// past their cell, left, right or above. Empty for a text that inks none.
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

// Where `text` draws on one line in `font` from the origin: its cell, and
// further where its ink reaches past the cell.
RECT DrawnArea(HWND window, HFONT font, std::wstring_view text) {
  const SIZE extent = TextExtent(window, font, text);
  RECT area{0, 0, extent.cx, extent.cy};
  const RECT ink = TextInk(window, font, text);
  if (ink.left < ink.right) UnionRect(&area, &area, &ink);
  return area;
}

// `designed` pixels at 96 dpi, in pixels at the DPI of `window`.
int Scaled(HWND window, int designed) {
  return MulDiv(designed, static_cast<int>(GetDpiForWindow(window)), USER_DEFAULT_SCREEN_DPI);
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
  const int indent = Scaled(box, kCaptionIndent);
  const int gap = Scaled(box, kCaptionGap);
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
  if (PassToParent(window, message, wparam, lparam, result)) return result;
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

// Narrows the font of `control` step by step, to two thirds of its width
// at most, until `fits` holds; `narrowed` keeps the font it then shows. At 8
// points a character is some 6 pixels wide on average, and a font can only
// be narrowed by whole pixels of that.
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
int ImageGap(HWND button) { return ImageWidth(button) > 0 ? Scaled(button, kImageGap) : 0; }

// The user's Documents folder; empty where the system names none.
std::wstring DocumentsFolder() {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &path))) {
    folder = path;
  }
  CoTaskMemFree(path);
  return folder;
}

// `text` cut at its line breaks (CR LF, as a multi-line box holds them).
std::vector<std::wstring> SplitLines(std::wstring_view text) {
  std::vector<std::wstring> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(L"\r\n", start);
    lines.emplace_back(text.substr(start, end == std::wstring_view::npos ? end : end - start));
    if (end == std::wstring_view::npos) return lines;
    start = end + 2;
  }
}

// How far an edit that `message` makes in a box may reach.
enum class EditReach {
  kNone,       // the message changes no text
  kSelection,  // the selection, and a character on either side of it
  kWhole,      // anywhere: undoing, or a new text
};

EditReach ReachOf(UINT message, WPARAM wparam) {
  constexpr WPARAM kCtrlZ = 0x1A;
  switch (message) {
    case WM_CHAR:
      return wparam == kCtrlZ ? EditReach::kWhole : EditReach::kSelection;
    case WM_KEYDOWN:
      switch (wparam) {
        // They move the caret or the selection, no text.
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_SHIFT:
        case VK_CONTROL:
          return EditReach::kNone;
        case 'Z':
          return GetKeyState(VK_CONTROL) < 0 ? EditReach::kWhole : EditReach::kSelection;
        default:
          return EditReach::kSelection;
      }
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
      // Alt+Backspace undoes.
      return wparam == VK_BACK ? EditReach::kWhole : EditReach::kNone;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case EM_REPLACESEL:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
      return EditReach::kSelection;
    case WM_UNDO:
    case EM_UNDO:
    case WM_SETTEXT:
      return EditReach::kWhole;
    default:
      return EditReach::kNone;
  }
}

// The standard edit commands' names, as Windows' own edit menu gives them.
struct EditCommandNames {
  const wchar_t* undo;
  const wchar_t* cut;
  const wchar_t* copy;
  const wchar_t* paste;
  const wchar_t* clear;
  const wchar_t* select_all;
};

// The names in the language of the user's Windows: Russian, or else English.
const EditCommandNames& EditCommands() {
  static constexpr EditCommandNames kEnglish{L"&Undo",  L"Cu&t",    L"&Copy",
                                             L"&Paste", L"&Delete", L"Select &All"};
  static constexpr EditCommandNames kRussian{L"&Отменить", L"&Вырезать", L"&Копировать",
                                             L"Вст&авить", L"&Удалить",  L"Выделить &все"};
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN ? kRussian : kEnglish;
}

}  // namespace

// ---- Texts ----

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::wstring WindowText(HWND window) {
  std::wstring text(GetWindowTextLengthW(window), L'\0');
  // The length may be an estimate larger than the text: keep what was read.
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size()) + 1));
  return text;
}

// ---- Cursor and locale ----

void RefreshCursor() {
  POINT at{};
  GetCursorPos(&at);
  HWND under = WindowFromPoint(at);
  if (under == nullptr || GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) return;
  const auto hit_test = static_cast<WORD>(SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)));
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
               MAKELPARAM(hit_test, WM_MOUSEMOVE));
}

char ReportSeparator() {
  wchar_t separator[8] = {};
  // The length counts the closing NUL.
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SLIST, separator,
                                     static_cast<int>(std::size(separator)));
  const wchar_t first = separator[0];
  return length == 2 && first < 0x80 && tessarin::IsCsvSeparator(static_cast<char>(first))
             ? static_cast<char>(first)
             : ',';
}

// ---- Sizes ----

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

// ---- TControl ----

void TControl::Create(const wchar_t* class_name, std::wstring_view text, DWORD style,
                      DWORD ex_style, HWND parent) {
  handle_ = CreateWindowExW(ex_style, class_name, std::wstring(text).c_str(), style | WS_CHILD, 0,
                            0, 0, 0, parent, nullptr, Module(), nullptr);
}

std::wstring TControl::Text() const { return WindowText(handle_); }

void TControl::SetText(std::wstring_view text) {
  SetWindowTextW(handle_, std::wstring(text).c_str());
}

TBounds TControl::Bounds() const {
  RECT rect{};
  GetWindowRect(handle_, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(handle_), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void TControl::SetBounds(const TBounds& bounds) {
  // A window cannot be less than nothing; the origin passes as it is.
  MoveWindow(handle_, bounds.left, bounds.top, std::max(0, bounds.width),
             std::max(0, bounds.height), TRUE);
}

// ---- TPanel, TGroupBox, TLabel ----

void TPanel::Create(HWND parent) {
  RegisterControlClass(kPanelClass, PanelProc, IDC_ARROW);
  TControl::Create(kPanelClass, L"", WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                   WS_EX_CONTROLPARENT, parent);
}

void TGroupBox::Create(HWND parent, std::wstring_view caption) {
  TControl::Create(L"BUTTON", caption, WS_VISIBLE | BS_GROUPBOX, WS_EX_CONTROLPARENT, parent);
  SetWindowSubclass(handle_, GroupBoxProc, 0, 0);
}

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

// ---- TEdit, TButton, TMemo ----

void TEdit::Create(HWND parent) {
  TControl::Create(L"EDIT", L"", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                   parent);
}

bool TEdit::ReadOnly() const { return (GetWindowLongW(handle_, GWL_STYLE) & ES_READONLY) != 0; }

void TEdit::SetReadOnly(bool read_only) { Edit_SetReadOnly(handle_, read_only); }

void TEdit::SetFieldMenuItems(FieldMenuItems items) {
  field_menu_items_ = std::move(items);
  SetWindowSubclass(handle_, FieldProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK TEdit::FieldProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                  UINT_PTR /*id*/, DWORD_PTR field) {
  if (message == WM_CONTEXTMENU) {
    reinterpret_cast<TEdit*>(field)->ShowFieldMenu(lparam);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, FieldProc, 0);
  return DefSubclassProc(window, message, wparam, lparam);
}

void TEdit::ShowFieldMenu(LPARAM at) {
  POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (point.x == -1 && point.y == -1) {
    // Opened from the keyboard: at the caret.
    point = {};
    if (GetFocus() == handle_) GetCaretPos(&point);
    ClientToScreen(handle_, &point);
  }
  if (GetFocus() != handle_) SetFocus(handle_);
  TPopupMenu menu;
  AddEditCommands(menu);
  menu.AddSeparator();
  field_menu_items_(menu);
  menu.Show(handle_, point);
}

void TButton::Create(HWND parent, std::wstring_view caption, std::function<void()> click) {
  TControl::Create(L"BUTTON", caption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, parent);
  click_ = std::move(click);
  // The button's own user data leads from its window back to it.
  SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void TButton::Clicked(HWND control) {
  wchar_t class_name[16] = {};
  GetClassNameW(control, class_name, static_cast<int>(std::size(class_name)));
  if (lstrcmpiW(class_name, L"Button") != 0) return;
  const auto* button = reinterpret_cast<const TButton*>(GetWindowLongPtrW(control, GWLP_USERDATA));
  if (button != nullptr && button->click_) button->click_();
}

void TButton::SetImage(HICON image) {
  SendMessageW(handle_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(image));
}

bool TButton::CaptionFits() const {
  // As DrawLabel lays them out: image and caption side by side, centred.
  const LONG caption = TextExtent(handle_, FontOf(handle_), Text()).cx;
  return caption + ImageWidth(handle_) + ImageGap(handle_) + 2 * Scaled(handle_, kButtonMargin) <=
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
    InflateRect(&focus, -Scaled(handle_, 3), -Scaled(handle_, 3));
    DrawFocusRect(dc, &focus);
  }
  return CDRF_SKIPDEFAULT;
}

void TButton::FitCaption() {
  NarrowFontUntil(handle_, narrowed_font_, [this] { return CaptionFits(); });
}

// ---- TPopupMenu ----

void TPopupMenu::Add(std::wstring_view text, bool enabled, std::function<void()> action) {
  items_.push_back({enabled, std::move(action)});
  AppendMenuW(handle_, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), items_.size(),
              std::wstring(text).c_str());
}

void TPopupMenu::AddSeparator() { AppendMenuW(handle_, MF_SEPARATOR, 0, nullptr); }

void TPopupMenu::Show(HWND owner, POINT at) {
  const UINT chosen = Desktop().popup_menu(handle_, at, owner);
  if (chosen == 0 || chosen > items_.size() || !items_[chosen - 1].enabled) return;
  items_[chosen - 1].action();
}

// ---- TMemo ----

std::vector<int> OriginsAfterEdit(std::span<const int> origins,
                                  const std::vector<std::wstring>& before,
                                  const std::vector<std::wstring>& after, int keep_above,
                                  int keep_from) {
  const auto old_size = static_cast<int>(before.size());
  const auto new_size = static_cast<int>(after.size());
  std::vector<int> now_origins(new_size, kEditedLine);
  int kept_above = 0;
  while (kept_above < std::min({keep_above, old_size, new_size}) &&
         after[kept_above] == before[kept_above]) {
    now_origins[kept_above] = origins[kept_above];
    ++kept_above;
  }
  for (int now = new_size - 1, was = old_size - 1;
       now >= std::max(keep_from, kept_above) && was >= kept_above && after[now] == before[was];
       --now, --was) {
    now_origins[now] = origins[was];
  }
  return now_origins;
}

void TMemo::Create(HWND parent) {
  // Enter starts a new line in the box rather than pressing a button.
  TControl::Create(L"EDIT", L"",
                   WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                       ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
                   WS_EX_CLIENTEDGE, parent);
  // As much text as the box can hold, not the default 30,000 characters.
  SendMessageW(handle_, EM_SETLIMITTEXT, 0, 0);
  SetWindowSubclass(handle_, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

// Hides a box while it lives, and shows it again. A box that had the focus
// gets it back, unless the user has put it elsewhere meanwhile.
class TMemo::Hidden {
 public:
  explicit Hidden(TMemo& memo) : memo_(memo), focused_(GetFocus() == memo.Handle()) {
    memo_.SetVisible(false);
    focus_when_hidden_ = GetFocus();
  }
  ~Hidden() {
    memo_.SetVisible(true);
    if (focused_ && GetFocus() == focus_when_hidden_) SetFocus(memo_.Handle());
  }
  Hidden(const Hidden&) = delete;
  Hidden& operator=(const Hidden&) = delete;

 private:
  TMemo& memo_;
  bool focused_;
  HWND focus_when_hidden_ = nullptr;
};

void TMemo::SetLines(tessarin::LinkList lines, const std::function<void()>& between) {
  const std::wstring text = Wide(lines.Text());
  shown_ = {};
  origins_ = {};
  edited_ = false;
  // A visible box redraws its scroll bars for every piece, which takes
  // longer than laying out the piece's lines: it takes them hidden.
  std::optional<Hidden> hidden;
  if (text.size() > kFillPiece && Visible()) hidden.emplace(*this);
  try {
    std::size_t filled = 0;
    do {
      const std::size_t piece_end = FillPieceEnd(text, filled);
      Append(std::wstring(text, filled, piece_end - filled), filled);
      filled = piece_end;
      if (filled < text.size() && between) between();
    } while (filled < text.size());
  } catch (...) {
    filling_ = true;
    SetWindowTextW(handle_, L"");
    filling_ = false;
    throw;
  }
  // As the text set in one message leaves the box: the caret at the start,
  // in view, and nothing changed since.
  SendMessageW(handle_, EM_SETSEL, 0, 0);
  SendMessageW(handle_, EM_SCROLLCARET, 0, 0);
  SendMessageW(handle_, EM_SETMODIFY, FALSE, 0);
  shown_ = std::move(lines);
}

std::size_t TMemo::FillPieceEnd(std::wstring_view text, std::size_t from) {
  if (text.size() - from <= kFillPiece) return text.size();
  const std::size_t line_end = text.find(L'\n', from + kFillPiece - 1);
  return line_end == std::wstring_view::npos ? text.size() : line_end + 1;
}

void TMemo::Append(const std::wstring& piece, std::size_t filled) {
  filling_ = true;
  if (filled == 0) {
    const BOOL set = SetWindowTextW(handle_, piece.c_str());
    filling_ = false;
    if (!set) throw tessarin::MakeCapacityError();
    return;
  }
  SendMessageW(handle_, EM_SETSEL, filled, filled);
  SendMessageW(handle_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
  filling_ = false;
  // A box out of room takes less than all, or nothing, and says nothing.
  const auto length = static_cast<std::size_t>(SendMessageW(handle_, WM_GETTEXTLENGTH, 0, 0));
  if (length != filled + piece.size()) throw tessarin::MakeCapacityError();
}

tessarin::LinkList TMemo::Lines() const {
  const std::wstring text = Text();
  return tessarin::LinkList(std::u16string(text.begin(), text.end()));
}

bool TMemo::IsListLine(int line) const {
  const int count = BoxLineCount();
  if (line < 0 || line >= count) return false;
  return line < count - 1 || !LineText(line).empty();
}

std::optional<std::u16string> TMemo::ShownLine(int line) const {
  if (line < 0 || line >= BoxLineCount() || (edited_ && line >= static_cast<int>(origins_.size()))) {
    return std::nullopt;
  }
  const int origin = Origin(line);
  if (origin == kEditedLine || origin >= shown_.Count()) return std::nullopt;
  const std::u16string_view shown = shown_.WholeView(origin);
  // Whatever changed the line, it is not the one shown any more.
  const std::wstring now = LineText(line);
  if (!std::equal(shown.begin(), shown.end(), now.begin(), now.end())) return std::nullopt;
  return std::u16string(shown);
}

tessarin::LinkList::Index TMemo::LineCount() const {
  const int box_lines = BoxLineCount();
  const LRESULT last_start = SendMessageW(handle_, EM_LINEINDEX, box_lines - 1, 0);
  const bool last_empty = SendMessageW(handle_, EM_LINELENGTH, last_start, 0) == 0;
  return static_cast<tessarin::LinkList::Index>(box_lines - (last_empty ? 1 : 0));
}

int TMemo::BoxLineCount() const {
  return static_cast<int>(SendMessageW(handle_, EM_GETLINECOUNT, 0, 0));
}

int TMemo::LineAt(POINT at) const {
  // The first line shown starts at the top of the formatting rectangle, and
  // every line is as high as the font.
  RECT format{};
  SendMessageW(handle_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const auto first = static_cast<int>(SendMessageW(handle_, EM_GETFIRSTVISIBLELINE, 0, 0));
  const int height = std::max(1, static_cast<int>(FontMetrics(handle_, FontOf(handle_)).tmHeight));
  const int line = first + std::max(0, static_cast<int>(at.y - format.top)) / height;
  return line < BoxLineCount() ? line : -1;
}

std::wstring TMemo::LineText(int line) const {
  const LRESULT start = SendMessageW(handle_, EM_LINEINDEX, line, 0);
  if (start < 0) return {};
  const LRESULT length = SendMessageW(handle_, EM_LINELENGTH, start, 0);
  if (length <= 0) return {};
  // EM_GETLINE takes the room it may fill in a 16-bit word.
  if (length > 0xFFFF) return Text().substr(start, length);
  std::wstring text(length, L'\0');
  *reinterpret_cast<WORD*>(text.data()) = static_cast<WORD>(length);
  text.resize(SendMessageW(handle_, EM_GETLINE, line, reinterpret_cast<LPARAM>(text.data())));
  return text;
}

int TMemo::CaretLine() const {
  return static_cast<int>(SendMessageW(handle_, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
}

LRESULT CALLBACK TMemo::SubclassProc(HWND /*window*/, UINT message, WPARAM wparam, LPARAM lparam,
                                     UINT_PTR /*id*/, DWORD_PTR memo) {
  return reinterpret_cast<TMemo*>(memo)->HandleMessage(message, wparam, lparam);
}

LRESULT TMemo::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CONTEXTMENU) {
    ShowContextMenu(lparam);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(handle_, SubclassProc, 0);
  // An edit may make the box send itself further edits (Ctrl+Z an undo):
  // the first one's lines take them all in.
  const std::optional<EditedLines> before =
      editing_ ? std::nullopt : LinesBeforeEdit(message, wparam);
  editing_ = editing_ || before.has_value();
  const LRESULT result = DefSubclassProc(handle_, message, wparam, lparam);
  if (before) {
    editing_ = false;
    NoteEdit(*before);
  }
  return result;
}

std::optional<TMemo::EditedLines> TMemo::LinesBeforeEdit(UINT message, WPARAM wparam) const {
  const EditReach reach = filling_ ? EditReach::kNone : ReachOf(message, wparam);
  if (reach == EditReach::kNone) return std::nullopt;
  EditedLines before;
  before.line_count = BoxLineCount();
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  before.selection_start = start;
  if (reach == EditReach::kWhole) {
    before.whole = true;
    before.texts = SplitLines(Text());
    return before;
  }
  // Deleting the line break before or after the selection joins its first
  // line to the one above, or its last to the one below.
  const auto line_of = [this](DWORD at) {
    return static_cast<int>(SendMessageW(handle_, EM_LINEFROMCHAR, at, 0));
  };
  before.first = std::max(0, line_of(start) - 1);
  const int last = std::min(before.line_count - 1, line_of(end) + 1);
  for (int line = before.first; line <= last; ++line) before.texts.push_back(LineText(line));
  return before;
}

// Works out which lines of the box are still lines of the last SetLines
// after an edit: those outside the lines it may have touched stay what they
// were, moved up or down by the lines it added or took away; inside,
// OriginsAfterEdit judges, the edit having begun at the line of the
// selection's start and ended below the caret after it (or at the caret
// when the caret starts its line, the edit having ended in a line break).
void TMemo::NoteEdit(const EditedLines& before) {
  if (!edited_) {
    origins_.resize(before.line_count);
    std::iota(origins_.begin(), origins_.end(), 0);
    edited_ = true;
  }
  const int line_count = BoxLineCount();
  const auto old_size = static_cast<int>(before.texts.size());
  const int new_size = old_size + line_count - before.line_count;
  if (new_size < 0 || static_cast<int>(origins_.size()) != before.line_count) {
    // The edit reached further than it could: nothing is known to be kept.
    origins_.assign(line_count, kEditedLine);
    return;
  }
  std::vector<std::wstring> texts;
  if (before.whole) {
    texts = SplitLines(Text());
  } else {
    for (int line = before.first; line < before.first + new_size; ++line) {
      texts.push_back(LineText(line));
    }
  }
  // A line is the list's until its text changes.
  if (line_count == before.line_count && texts == before.texts) return;
  int keep_above = new_size;
  int keep_from = 0;
  if (!before.whole) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    const auto began = static_cast<WPARAM>(std::min<LRESULT>(before.selection_start, start));
    keep_above = static_cast<int>(SendMessageW(handle_, EM_LINEFROMCHAR, began, 0)) - before.first;
    const auto caret_line = static_cast<int>(SendMessageW(handle_, EM_LINEFROMCHAR, end, 0));
    const bool caret_starts_line =
        SendMessageW(handle_, EM_LINEINDEX, caret_line, 0) == static_cast<LRESULT>(end);
    keep_from = caret_line - before.first + (caret_starts_line ? 0 : 1);
  }

  const std::vector<int> origins =
      OriginsAfterEdit(std::span(origins_).subspan(before.first, old_size), before.texts, texts,
                       keep_above, keep_from);
  const auto old_origins = origins_.begin() + before.first;
  origins_.erase(old_origins, old_origins + old_size);
  origins_.insert(origins_.begin() + before.first, origins.begin(), origins.end());
}

void TMemo::ShowContextMenu(LPARAM at) {
  POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  int line = -1;
  if (point.x == -1 && point.y == -1) {
    // Opened from the keyboard: for the caret's line, at the caret.
    line = CaretLine();
    point = {};
    if (GetFocus() == handle_) GetCaretPos(&point);
    ClientToScreen(handle_, &point);
  } else {
    POINT client = point;
    ScreenToClient(handle_, &client);
    line = LineAt(client);
  }
  if (GetFocus() != handle_) SetFocus(handle_);
  TPopupMenu menu;
  AddEditCommands(menu);
  if (menu_items_) {
    menu.AddSeparator();
    menu_items_(menu, line);
  }
  menu.Show(handle_, point);
}

void TEdit::AddEditCommands(TPopupMenu& menu) {
  const EditCommandNames& names = EditCommands();
  const HWND box = handle_;
  const auto send = [box](UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return [=] { SendMessageW(box, message, wparam, lparam); };
  };
  const bool writable = !ReadOnly();
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool selected = start != end;

  menu.Add(names.undo, writable && SendMessageW(box, EM_CANUNDO, 0, 0) != 0, send(WM_UNDO));
  menu.AddSeparator();
  menu.Add(names.cut, writable && selected, send(WM_CUT));
  menu.Add(names.copy, selected, send(WM_COPY));
  menu.Add(names.paste, writable && IsClipboardFormatAvailable(CF_UNICODETEXT), send(WM_PASTE));
  menu.Add(names.clear, writable && selected, send(WM_CLEAR));
  menu.AddSeparator();
  const auto length = static_cast<DWORD>(GetWindowTextLengthW(box));
  menu.Add(names.select_all, start != 0 || end < length, send(EM_SETSEL, 0, -1));
}

// ---- TLinkLabel ----

void TLinkLabel::Create(HWND parent, std::wstring_view text, Handlers handlers) {
  handlers_ = std::move(handlers);
  RegisterControlClass(kLinkLabelClass, WindowProc, IDC_HAND);
  handle_ = CreateWindowExW(0, kLinkLabelClass, std::wstring(text).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                            Module(), this);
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
  return width + 2 * Scaled(handle_, kPanelMargin) <= part.right - part.left;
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

// ---- TOpenDialog ----

void TOpenDialog::OfferName(std::wstring_view name) {
  const std::size_t folder_end = file_name_.find_last_of(L"\\/:");
  file_name_.erase(folder_end == std::wstring::npos ? 0 : folder_end + 1);
  file_name_ += name;
}

bool TOpenDialog::Execute(HWND owner) {
  // One filter entry: its label, its pattern, and the end of the list.
  std::wstring filter = label_;
  filter += L'\0';
  filter += L"*." + extension_;
  filter += L'\0';

  std::vector<wchar_t> name(kLongestPath, L'\0');
  std::copy_n(file_name_.begin(), std::min<std::size_t>(file_name_.size(), kLongestPath - 1),
              name.begin());

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = kLongestPath;
  // Until a path is chosen (or with only a name offered), the dialog would
  // open in the current folder, the program's own when a shortcut starts it
  // there.
  const bool has_folder = file_name_.find_first_of(L"\\/:") != std::wstring::npos;
  const std::wstring documents = has_folder ? std::wstring() : DocumentsFolder();
  if (!documents.empty()) dialog.lpstrInitialDir = documents.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (kind_ == Kind::kSave) {
    dialog.lpstrDefExt = extension_.c_str();
    // Replacing a file the user did not mean to lose is asked about first.
    dialog.Flags |= OFN_OVERWRITEPROMPT;
  }

  const auto& run = kind_ == Kind::kOpen ? Desktop().open_dialog : Desktop().save_dialog;
  if (!run(&dialog)) return false;
  file_name_ = name.data();
  return true;
}
