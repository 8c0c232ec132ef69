#include "Control.h"

#include <algorithm>

#include "WideText.h"

namespace {

// The property of a control's window that leads back to its object, named
// by an atom registered once: a property named by a string takes a
// reference to the string's atom for every window that has it.
LPCWSTR ControlProperty() {
  static const ATOM atom = GlobalAddAtomW(L"TessarinControl");
  return MAKEINTATOM(atom);
}

// The window that sent `message`, a command or notification, to its parent;
// nullptr for any other message, and for a command from a menu or an
// accelerator or an item of a menu to draw.
HWND Sender(UINT message, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      return reinterpret_cast<HWND>(lparam);
    case WM_NOTIFY:
      return lparam == 0 ? nullptr : reinterpret_cast<const NMHDR*>(lparam)->hwndFrom;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      return item == nullptr || item->CtlType == ODT_MENU ? nullptr : item->hwndItem;
    }
    default:
      return nullptr;
  }
}

}  // namespace

void TControl::Create(const wchar_t* class_name, std::wstring_view text, DWORD style,
                      DWORD ex_style, HWND parent) {
  handle_ = CreateWindowExW(ex_style, class_name, std::wstring(text).c_str(), style | WS_CHILD, 0,
                            0, 0, 0, parent, nullptr, Module(), nullptr);
  Attach();
}

TControl::~TControl() {
  if (FromHandle(handle_) == this) RemovePropW(handle_, ControlProperty());
}

void TControl::Attach() { SetPropW(handle_, ControlProperty(), this); }

TControl* TControl::FromHandle(HWND window) {
  return static_cast<TControl*>(GetPropW(window, ControlProperty()));
}

std::optional<LRESULT> TControl::HandleNotification(UINT /*message*/, WPARAM /*wparam*/,
                                                    LPARAM /*lparam*/) {
  return std::nullopt;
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

HINSTANCE TControl::Module() { return GetModuleHandleW(nullptr); }

void TControl::RegisterControlClass(const wchar_t* name, WNDPROC procedure, LPCWSTR cursor) {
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

std::optional<LRESULT> ReflectToControl(HWND parent, UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND sender = Sender(message, lparam);
  if (sender == nullptr || GetAncestor(sender, GA_PARENT) != parent) return std::nullopt;
  TControl* const control = TControl::FromHandle(sender);
  if (control == nullptr) return std::nullopt;
  return control->HandleNotification(message, wparam, lparam);
}
