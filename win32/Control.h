// The base of the thin classes over the Win32 controls that the main window
// is built from: each holds its window handle and offers the few calls the
// window makes on it (set and read its text, place it, enable it), so that
// the window's code reads in its own terms rather than in SendMessage calls.
// The controls are child windows: their parent destroys them, the classes
// own no handle.
//
// A control handles its own commands and notifications: the parent's window
// procedure hands what a control sends it back to the control's object
// (ReflectToControl), and deals only with what the control leaves.
#ifndef TESSARIN_WIN32_CONTROL_H_
#define TESSARIN_WIN32_CONTROL_H_

#include <windows.h>

#include <optional>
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
  TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  // Leaves the window, if it outlives the control, leading back to none.
  virtual ~TControl();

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

  // Returns the control whose window `window` is; nullptr for a window that
  // no control made.
  [[nodiscard]] static TControl* FromHandle(HWND window);

  // Answers `message`, a command or notification (WM_COMMAND, WM_NOTIFY,
  // WM_DRAWITEM) that the control sent its parent, handed back to it by
  // ReflectToControl. Returns the answer; nothing for a message the control
  // leaves to its parent, as a control leaves every one unless it says
  // otherwise.
  virtual std::optional<LRESULT> HandleNotification(UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  // Makes the child window of class `class_name` in `parent`; hidden when
  // `style` lacks WS_VISIBLE.
  void Create(const wchar_t* class_name, std::wstring_view text, DWORD style, DWORD ex_style,
              HWND parent);
  // Makes the window in handle_ lead back to this control (FromHandle): for
  // a control that makes its window itself rather than through Create.
  void Attach();

  // Returns the module that holds the program's window classes and
  // resources.
  [[nodiscard]] static HINSTANCE Module();
  // Registers the window class `name` of a control of the program's own,
  // once, with `procedure` and `cursor`, in the dialog colour.
  static void RegisterControlClass(const wchar_t* name, WNDPROC procedure, LPCWSTR cursor);

  HWND handle_ = nullptr;
};

// For the window procedure of `parent`: hands `message`, when it is a
// command or notification (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM) from a
// control that is a child of `parent`, back to that control. Returns the
// control's answer; nothing when the message is none of those, comes from
// no control, or the control leaves it to its parent. Each is handed back
// once, by the parent it was sent to: a container that passes what its
// controls leave on to its own parent hands none of them back again there.
[[nodiscard]] std::optional<LRESULT> ReflectToControl(HWND parent, UINT message, WPARAM wparam,
                                                      LPARAM lparam);

#endif  // TESSARIN_WIN32_CONTROL_H_
