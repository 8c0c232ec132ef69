#include "Control.h"

#include <algorithm>

#include "WideText.h"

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
