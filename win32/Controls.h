// Thin classes over the Win32 controls that the main window is built from:
// each holds its window handle and offers the few calls the window makes on
// it (set and read its text, place it, enable it), so that the window's code
// reads in its own terms rather than in SendMessage calls. The controls are
// child windows: their parent destroys them, the classes own no handle.
//
// Also here: the text conversions between the core's UTF-16 and UTF-8 texts
// and Windows' wide strings, the window's scaling from 96 dpi, and the file
// dialogs.
#ifndef TESSARIN_WIN32_CONTROLS_H_
#define TESSARIN_WIN32_CONTROLS_H_

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "tessarin/link_list.h"

// ---- Texts ----

// `text`, UTF-16 as the core and the shared texts hold it, as a wide string.
[[nodiscard]] std::wstring Wide(std::u16string_view text);
// `text`, UTF-8 as the core's messages are, as a wide string.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view text);
// Returns the text of `window`: a control's content, a window's caption.
[[nodiscard]] std::wstring WindowText(HWND window);

// ---- Sizes ----

// Converts the window's designed sizes, in pixels at 96 dpi, to pixels at
// the window's DPI.
class TScale {
 public:
  explicit TScale(int dpi = USER_DEFAULT_SCREEN_DPI) : dpi_(dpi) {}
  [[nodiscard]] int operator()(int designed) const {
    return MulDiv(designed, dpi_, USER_DEFAULT_SCREEN_DPI);
  }
  [[nodiscard]] int dpi() const { return dpi_; }

 private:
  int dpi_;
};

// A rectangle in the designer's terms: left, top, width and height.
struct TBounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Owned GDI fonts and icons, released when their holder goes.
struct TFontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using TFontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, TFontDeleter>;
struct TIconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using TIconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, TIconDeleter>;

// "Tahoma" with height -11 at 96 dpi, scaled by `scale`; underlined when
// asked.
[[nodiscard]] TFontHandle NewDesignFont(const TScale& scale, bool underlined = false);

// ---- Controls ----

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
  // Makes the child window of class `class_name` in `parent`, with the
  // identifier `id`; hidden when `style` lacks WS_VISIBLE.
  void Create(const wchar_t* class_name, std::wstring_view text, DWORD style, DWORD ex_style,
              HWND parent, int id);

  HWND handle_ = nullptr;
};

// A container without a bevel, in the dialog colour. Commands and
// notifications of the controls in it go on to its parent, so that the main
// window handles them all; the keyboard's tab order runs through it.
class TPanel : public TControl {
 public:
  void Create(HWND parent);
};

// A group box with a caption, holding controls; like a panel, it passes its
// controls' commands on to its parent.
class TGroupBox : public TControl {
 public:
  void Create(HWND parent, std::wstring_view caption);
};

// A label of plain text (no "&" shortcuts).
class TLabel : public TControl {
 public:
  void Create(HWND parent, std::wstring_view text);
  // Places the label at `left`, `top`, sized to its text in its font.
  void PlaceAt(int left, int top);
};

// A single-line edit field.
class TEdit : public TControl {
 public:
  void Create(HWND parent, int id);
  [[nodiscard]] bool ReadOnly() const;
  void SetReadOnly(bool read_only);
};

// A push button, with an optional image left of its caption.
class TButton : public TControl {
 public:
  void Create(HWND parent, int id, std::wstring_view caption);
  // Shows `image` left of the caption; the button does not own it.
  void SetImage(HICON image);
};

// A multi-line text box whose lines are a LinkList: CR LF between lines,
// never wrapped, with both scroll bars; editable unless read-only.
class TMemo : public TEdit {
 public:
  void Create(HWND parent, int id);
  // Replaces the whole text with `lines`. Throws CapacityError when the box
  // cannot take it; the box then keeps what it held.
  void SetLines(const tessarin::LinkList& lines);
  // Returns the text as a list, exactly as the box holds it.
  [[nodiscard]] tessarin::LinkList Lines() const;
};

// A label drawn as a link: blue, in an underlined or plain font, a pointing
// hand over it. It reports clicks, pointer moves over it and the pointer
// leaving it to the handlers given.
class TLinkLabel : public TControl {
 public:
  struct Handlers {
    std::function<void()> click;
    std::function<void()> mouse_move;
    std::function<void()> mouse_leave;
  };

  void Create(HWND parent, std::wstring_view text, Handlers handlers);
  // Sets the fonts, made from `scale`, and keeps the label's underline.
  void SetScale(const TScale& scale);
  [[nodiscard]] bool Underlined() const { return underlined_; }
  void SetUnderlined(bool underlined);
  // Returns the size of the text in the label's font.
  [[nodiscard]] SIZE TextSize() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint();
  [[nodiscard]] HFONT ShownFont() const { return (underlined_ ? underlined_font_ : plain_font_).get(); }

  Handlers handlers_;
  TFontHandle plain_font_;
  TFontHandle underlined_font_;
  bool underlined_ = true;
  bool tracking_leave_ = false;
};

// A status bar of three panels, each with a width and a text; the last
// panel reaches the right end. It has a size grip and keeps the height it is
// given.
class TStatusBar : public TControl {
 public:
  static constexpr int kPanelCount = 3;

  void Create(HWND parent);
  [[nodiscard]] int PanelWidth(int panel) const { return widths_.at(panel); }
  // Sets the width of `panel`; a negative one leaves the panel no room.
  void SetPanelWidth(int panel, int width);
  [[nodiscard]] std::wstring PanelText(int panel) const;
  void SetPanelText(int panel, std::wstring_view text);

 private:
  std::array<int, kPanelCount> widths_{};
};

// A progress bar moved one step at a time. A run takes a step for every
// line, millions for big lists, and redrawing the bar each time would cost
// more than the step: the position is kept here, and the drawn bar follows
// it when its filled part would change, and at either end.
class TProgressBar : public TControl {
 public:
  void Create(HWND parent);
  [[nodiscard]] int Maximum() const { return maximum_; }
  // Sets the range to 0 .. `maximum`.
  void SetMaximum(int maximum);
  [[nodiscard]] int Position() const { return position_; }
  // Sets the position; one outside the range is ignored.
  void SetPosition(int position);

 private:
  [[nodiscard]] long long FilledWidth(int position) const;

  int maximum_ = 100;
  int position_ = 0;
  int drawn_ = 0;
};

// ---- File dialogs ----

// The system's dialog for choosing a list file to open or a place to save a
// list: the list filter, any name accepted (an existing file or not, no
// question before replacing one), the current folder free to change. Made
// once and reused, it offers the path it returned last.
class TOpenDialog {
 public:
  enum class Kind { kOpen, kSave };

  explicit TOpenDialog(Kind kind) : kind_(kind) {}

  // Shows the dialog, modal to `owner`. Returns true when the user chose a
  // path, which is then FileName(); false when the dialog was cancelled.
  bool Execute(HWND owner);
  // Returns the path last chosen.
  [[nodiscard]] const std::wstring& FileName() const { return file_name_; }

 private:
  Kind kind_;
  std::wstring file_name_;
};

#endif  // TESSARIN_WIN32_CONTROLS_H_
