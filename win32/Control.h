// The base of the thin classes over the Win32 controls that the main window
// is built from: each holds its window handle and offers the few calls the
// window makes on it (set and read its text, place it, enable it), so that
// the window's code reads in its own terms rather than in SendMessage calls.
// The controls are child windows: their parent destroys them, the classes
// own no handle.
#ifndef TESSARIN_WIN32_CONTROL_H_
#define TESSARIN_WIN32_CONTROL_H_

#include <windows.h>

#include <string>
#include <string_view>

// A rectangle in the designer's terms: left, top, width and height.
struct TBounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A child window: the calls that every control answers.
class TControl {
 public:
  [[nodiscard]] HWND Handle() const { return handle_; }

  [[nodiscard]] std::wstring Text() const;
  void SetText(std::wstring_view text);

  // Returns the position and size in the parent's client area.
  [[nodiscard]] TBounds Bounds() const;
  void SetBounds(const TBounds& bounds);

  [[nodiscard]] bool Visible() const { return IsWindowVisible(handle_) != FALSE; }
  void SetVisible(bool visible) { ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE); }
  [[nodiscard]] bool Enabled() const { return IsWindowEnabled(handle_) != FALSE; }
  void SetEnabled(bool enabled) { EnableWindow(handle_, enabled); }
  void SetFont(HFONT font) { SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

 protected:
  // Makes the child window of class `class_name` in `parent`; hidden when
  // `style` lacks WS_VISIBLE.
  void Create(const wchar_t* class_name, std::wstring_view text, DWORD style, DWORD ex_style,
              HWND parent);
  // Returns the module that holds the program's window classes and
  // resources.
  [[nodiscard]] static HINSTANCE Module();
  // Registers the window class `name` of a control of the program's own,
  // once, with `procedure` and `cursor`, in the dialog colour.
  static void RegisterControlClass(const wchar_t* name, WNDPROC procedure, LPCWSTR cursor);

  HWND handle_ = nullptr;
};

#endif  // TESSARIN_WIN32_CONTROL_H_
