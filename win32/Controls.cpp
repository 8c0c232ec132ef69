#include "Controls.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "Application.h"
#include "Texts.h"
#include "tessarin/errors.h"

namespace {

// The window classes of this file's own controls.
constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kLinkLabelClass[] = L"TLinkLabel";

// The longest path the file dialogs return, in UTF-16 code units.
constexpr DWORD kLongestPath = 32768;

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

LRESULT CALLBACK GroupBoxProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              UINT_PTR /*id*/, DWORD_PTR /*data*/) {
  LRESULT result = 0;
  if (PassToParent(window, message, wparam, lparam, result)) return result;
  if (message == WM_ERASEBKGND) {
    // A group box draws only its frame and caption; as a container it
    // fills the room around its controls too.
    RECT client{};
    GetClientRect(window, &client);
    FillRect(reinterpret_cast<HDC>(wparam), &client, GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
  }
  return DefSubclassProc(window, message, wparam, lparam);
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
                      DWORD ex_style, HWND parent, int id) {
  handle_ = CreateWindowExW(ex_style, class_name, std::wstring(text).c_str(), style | WS_CHILD, 0,
                            0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            Module(), nullptr);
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
                   WS_EX_CONTROLPARENT, parent, 0);
}

void TGroupBox::Create(HWND parent, std::wstring_view caption) {
  TControl::Create(L"BUTTON", caption, WS_VISIBLE | BS_GROUPBOX, WS_EX_CONTROLPARENT, parent, 0);
  SetWindowSubclass(handle_, GroupBoxProc, 0, 0);
}

void TLabel::Create(HWND parent, std::wstring_view text) {
  TControl::Create(L"STATIC", text, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, parent, 0);
}

void TLabel::PlaceAt(int left, int top) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(handle_, WM_GETFONT, 0, 0));
  const SIZE size = TextExtent(handle_, font, Text());
  SetBounds({left, top, size.cx, size.cy});
}

// ---- TEdit, TButton, TMemo ----

void TEdit::Create(HWND parent, int id) {
  TControl::Create(L"EDIT", L"", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                   parent, id);
}

bool TEdit::ReadOnly() const { return (GetWindowLongW(handle_, GWL_STYLE) & ES_READONLY) != 0; }

void TEdit::SetReadOnly(bool read_only) { Edit_SetReadOnly(handle_, read_only); }

void TButton::Create(HWND parent, int id, std::wstring_view caption) {
  TControl::Create(L"BUTTON", caption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, parent, id);
}

void TButton::SetImage(HICON image) {
  SendMessageW(handle_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(image));
}

void TMemo::Create(HWND parent, int id) {
  // Enter starts a new line in the box rather than pressing a button.
  TControl::Create(L"EDIT", L"",
                   WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                       ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
                   WS_EX_CLIENTEDGE, parent, id);
  // As much text as the box can hold, not the default 30,000 characters.
  SendMessageW(handle_, EM_SETLIMITTEXT, 0, 0);
}

void TMemo::SetLines(const tessarin::LinkList& lines) {
  const std::wstring text = Wide(lines.Text());
  if (!SetWindowTextW(handle_, text.c_str())) throw tessarin::MakeCapacityError();
}

tessarin::LinkList TMemo::Lines() const {
  const std::wstring text = Text();
  return tessarin::LinkList(std::u16string(text.begin(), text.end()));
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

SIZE TLinkLabel::TextSize() const { return TextExtent(handle_, ShownFont(), Text()); }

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
    case WM_PAINT:
      Paint();
      return 0;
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

void TLinkLabel::Paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(handle_, &paint);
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
  EndPaint(handle_, &paint);
}

// ---- TStatusBar ----

void TStatusBar::Create(HWND parent) {
  // The bar keeps the height and place the window gives it.
  TControl::Create(STATUSCLASSNAMEW, L"",
                   WS_VISIBLE | WS_CLIPCHILDREN | SBARS_SIZEGRIP | CCS_NORESIZE |
                       CCS_NOPARENTALIGN | CCS_NODIVIDER,
                   0, parent, 0);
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
  TControl::Create(PROGRESS_CLASSW, L"", WS_CLIPSIBLINGS, 0, parent, 0);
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

bool TOpenDialog::Execute(HWND owner) {
  // One filter entry: its label, its pattern, and the end of the list.
  const std::wstring extension = Wide(ui_text::kListExtension);
  std::wstring filter = Wide(ui_text::kListFilter);
  filter += L'\0';
  filter += L"*." + extension;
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
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (kind_ == Kind::kSave) dialog.lpstrDefExt = extension.c_str();

  const auto& run = kind_ == Kind::kOpen ? Desktop().open_dialog : Desktop().save_dialog;
  if (!run(&dialog)) return false;
  file_name_ = name.data();
  return true;
}
