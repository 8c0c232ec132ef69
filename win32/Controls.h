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
#include <commctrl.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tessarin/link_list.h"

// ---- Texts ----

// `text`, UTF-16 as the core and the shared texts hold it, as a wide string.
[[nodiscard]] std::wstring Wide(std::u16string_view text);
// `text`, UTF-8 as the core's messages are, as a wide string.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view text);
// Returns the text of `window`: a control's content, a window's caption.
[[nodiscard]] std::wstring WindowText(HWND window);

// ---- Cursor and locale ----

// Shows at once the cursor that the window under the pointer asks for, as
// if the pointer had moved.
void RefreshCursor();
// Returns the separator of the report's CSV fields: the user's list
// separator, where a spreadsheet that opens the file splits its columns
// (";" where a comma is the decimal sign), or "," where that is not one
// character fit to separate fields.
[[nodiscard]] char ReportSeparator();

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

class TPopupMenu;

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

  HWND handle_ = nullptr;
};

// A container without a bevel, in the dialog colour. Commands and
// notifications of the controls in it go on to its parent, so that the main
// window handles them all; the keyboard's tab order runs through it.
class TPanel : public TControl {
 public:
  void Create(HWND parent);
};

// A group box with a caption (no "&" shortcuts), holding controls; like a
// panel, it passes its controls' commands on to its parent. It draws its
// frame (as the theme draws a group box's, where there is one) and its
// caption itself, the frame's line left open for the caption as wide as the
// caption is drawn in the box's font.
class TGroupBox : public TControl {
 public:
  void Create(HWND parent, std::wstring_view caption);
};

// A label of plain text (no "&" shortcuts) on one line.
class TLabel : public TControl {
 public:
  void Create(HWND parent, std::wstring_view text);
  // Places the label at `left`, `top`, sized to its text in its font: to
  // every pixel the text draws, where a glyph reaches past its cell.
  void PlaceAt(int left, int top);
  // Returns how far below the label's top its tallest glyph starts, in its
  // font (the pixels it draws, accents and brackets included); the font's
  // height for a label that draws none.
  [[nodiscard]] int GlyphTop() const;
};

// A single-line edit field. Given items for its context menu, it shows its
// own: the standard edit commands, as Windows' own menu has them, then a
// separator and those items.
class TEdit : public TControl {
 public:
  // Adds items to the context menu.
  using FieldMenuItems = std::function<void(TPopupMenu& menu)>;

  void Create(HWND parent);
  [[nodiscard]] bool ReadOnly() const;
  void SetReadOnly(bool read_only);
  // Sets what the field's context menu adds after the standard edit
  // commands. Call once, after Create.
  void SetFieldMenuItems(FieldMenuItems items);

 protected:
  // Adds the standard edit commands, enabled as Windows' own edit menu
  // enables them.
  void AddEditCommands(TPopupMenu& menu);

 private:
  static LRESULT CALLBACK FieldProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR id, DWORD_PTR field);
  void ShowFieldMenu(LPARAM at);

  FieldMenuItems field_menu_items_;
};

// A push button, with an optional image left of its caption, that runs its
// click handler when pressed.
class TButton : public TControl {
 public:
  void Create(HWND parent, std::wstring_view caption, std::function<void()> click);
  // Runs the click handler of the button `control` when it is a TButton;
  // for the BN_CLICKED that its parent is sent.
  static void Clicked(HWND control);
  // Shows `image` left of the caption; the button does not own it.
  void SetImage(HICON image);
  // Returns whether the caption and the image fit the button's width, with
  // room between them and its frame, measured in the font the button has.
  [[nodiscard]] bool CaptionFits() const;
  // Narrows the button's font step by step, to two thirds of its width at
  // most, until the caption and the image fit: the system's stand-in for
  // Tahoma is often wider than Tahoma. Call after every change of font,
  // image or size.
  void FitCaption();
  // Answers the button's NM_CUSTOMDRAW: draws the image and the caption, in
  // the button's font, side by side in its middle, and the focus rectangle,
  // over the frame the button has drawn. Some systems draw a themed button's
  // caption in a font of their own, whatever font it was given, and lay it
  // out in the other: the image covers the caption, the caption runs past
  // the frame.
  [[nodiscard]] LRESULT DrawLabel(const NMCUSTOMDRAW& draw) const;

 private:
  std::function<void()> click_;
  TFontHandle narrowed_font_;  // the font the button shows when narrowed
};

// A popup menu being put together: items, each with what it does, and
// separators. Shown through Desktop().popup_menu.
class TPopupMenu {
 public:
  TPopupMenu() : handle_(CreatePopupMenu()) {}
  ~TPopupMenu() { DestroyMenu(handle_); }
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  void Add(std::wstring_view text, bool enabled, std::function<void()> action);
  void AddSeparator();
  // Shows the menu at `at` (screen coordinates) for `owner`, and does what
  // the item chosen does, if it is enabled.
  void Show(HWND owner, POINT at);

 private:
  struct Item {
    bool enabled;
    std::function<void()> action;
  };

  HMENU handle_;
  std::vector<Item> items_;  // item i has the identifier i + 1
};

// What a line of a box is after an edit: the line of the box's list it
// still is (from 0), or kEditedLine where it was typed or changed.
inline constexpr int kEditedLine = -1;

// Returns what each line of a stretch of box lines is after an edit inside
// it, by its line now. `origins` and `before` are the stretch's lines before
// the edit (what each was, its text), `after` its texts now. A line keeps
// its origin only where it reads as before and the edit cannot have reached
// it: among the first `keep_above` lines (above where the edit began),
// matched from the top, or from line `keep_from` of `after` on (below the
// edit's end), matched from the bottom. Every other line is kEditedLine,
// even where it reads like a line of the list.
[[nodiscard]] std::vector<int> OriginsAfterEdit(std::span<const int> origins,
                                                const std::vector<std::wstring>& before,
                                                const std::vector<std::wstring>& after,
                                                int keep_above, int keep_from);

// A multi-line text box whose lines are a LinkList: CR LF between lines,
// never wrapped, with both scroll bars; editable unless read-only.
//
// It tells the lines that SetLines put there from lines typed or changed
// since: every edit of the box that changes its text marks the lines it
// touched as edited, and the lines it moved keep what they were. Its context
// menu offers the standard edit commands, as Windows' own does, then a
// separator and the items its owner adds (SetMenuItems); opened from the
// keyboard (the Menu key, Shift+F10), it opens at the caret.
class TMemo : public TEdit {
 public:
  // Adds items to a context menu opened on line `line` (from 0; -1 when it
  // was opened on no line).
  using MenuItems = std::function<void(TPopupMenu& menu, int line)>;

  void Create(HWND parent);
  // Replaces the whole text with `lines`. A long text goes in in pieces of
  // some kFillPiece code units, each ending a line, `between` called after
  // each but the last (the window handling its events: a box takes a
  // second or more to lay out the lines of a big list), the box hidden
  // meanwhile. At the end the box holds and shows what the text set in one
  // message gives: the same text, the caret at its start, the first line in
  // view, nothing to undo, not modified; until then ShownLine knows no
  // line. Throws CapacityError when the box cannot take it, and what
  // `between` throws; the box is then empty.
  void SetLines(tessarin::LinkList lines, const std::function<void()>& between = nullptr);
  // Returns the text as a list, exactly as the box holds it.
  [[nodiscard]] tessarin::LinkList Lines() const;

  // Returns line `line` (from 0) as the last SetLines put it there; nothing
  // when there is no such line, or the user has typed or changed it since.
  [[nodiscard]] std::optional<std::u16string> ShownLine(int line) const;
  // Returns whether line `line` (from 0; -1 for none) is a line of Lines():
  // not the empty rest of the box after a final line break.
  [[nodiscard]] bool IsListLine(int line) const;

  // Returns the number of lines in Lines(), without copying the text: the
  // lines the box shows, the empty one after a final line break left out.
  [[nodiscard]] tessarin::LinkList::Index LineCount() const;
  // Returns the number of lines the box shows, the empty one after a final
  // line break included.
  [[nodiscard]] int BoxLineCount() const;
  // Returns the line under `at`, a point of the box's client area: the
  // first one shown above it, -1 below the last.
  [[nodiscard]] int LineAt(POINT at) const;
  // Returns line `line` as the box holds it now.
  [[nodiscard]] std::wstring LineText(int line) const;

  // Sets what the context menu adds after the standard edit commands.
  void SetMenuItems(MenuItems items) { menu_items_ = std::move(items); }

 private:
  // The lines an edit may touch, as they were before it.
  struct EditedLines {
    int first = 0;
    int line_count = 0;  // of the whole box
    bool whole = false;  // an edit anywhere in the box (undo, new text)
    LRESULT selection_start = 0;
    std::vector<std::wstring> texts;
  };

  class Hidden;

  // The code units that SetLines puts in at a time, at least.
  static constexpr std::size_t kFillPiece = 8192;

  // Returns where the piece of `text` that SetLines puts in from `from` on
  // ends: after the first line break at least kFillPiece code units on, or
  // at the end.
  [[nodiscard]] static std::size_t FillPieceEnd(std::wstring_view text, std::size_t from);
  // Puts `piece` in after the first `filled` code units of the text, the
  // whole text when `filled` is 0.
  void Append(const std::wstring& piece, std::size_t filled);
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR id, DWORD_PTR memo);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  [[nodiscard]] std::optional<EditedLines> LinesBeforeEdit(UINT message, WPARAM wparam) const;
  void NoteEdit(const EditedLines& before);
  [[nodiscard]] int Origin(int line) const { return edited_ ? origins_[line] : line; }
  void ShowContextMenu(LPARAM at);
  [[nodiscard]] int CaretLine() const;

  tessarin::LinkList shown_;  // as the last SetLines gave it
  // By box line: the line of shown_ it still is, or kEditedLine; used once the
  // box has been edited, every line is itself until then.
  std::vector<int> origins_;
  bool edited_ = false;
  bool filling_ = false;  // SetLines is putting its text in
  bool editing_ = false;  // an edit is being made, its lines noted
  MenuItems menu_items_;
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
  // Returns the size of the text in the label's font: of every pixel it
  // draws, where a glyph reaches past its cell.
  [[nodiscard]] SIZE TextSize() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint(HDC dc);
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

  // Returns whether `text` shows whole in `panel` at its present width, with
  // room on either side, measured in the font the bar has.
  [[nodiscard]] bool ShowsWhole(int panel, std::wstring_view text) const;
  // Narrows the bar's font step by step, to two thirds of its width at
  // most, until every one of `texts` shows whole in `panel`. Call after
  // every change of font or of the panel's width.
  void FitTexts(int panel, const std::vector<std::wstring>& texts);

 private:
  std::array<int, kPanelCount> widths_{};
  TFontHandle narrowed_font_;  // the font the bar shows when narrowed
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
// list or a report: one filter, `label` for the files named `extension`,
// any name accepted (an existing file or not), the current folder free to
// change. A save dialog adds the extension to a name typed without one and
// asks before replacing a file. Made once and reused, it offers the path it
// returned last; until then it opens in the user's Documents folder, never
// in the program's own (where a Start menu shortcut may start it, and where
// a user may not write).
class TOpenDialog {
 public:
  enum class Kind { kOpen, kSave };

  TOpenDialog(Kind kind, std::u16string_view label, std::u16string_view extension)
      : kind_(kind), label_(Wide(label)), extension_(Wide(extension)) {}

  // Shows the dialog, modal to `owner`. Returns true when the user chose a
  // path, which is then FileName(); false when the dialog was cancelled.
  bool Execute(HWND owner);
  // Returns the path last chosen.
  [[nodiscard]] const std::wstring& FileName() const { return file_name_; }
  // Sets the name offered the next time the dialog is shown.
  void SetFileName(std::wstring name) { file_name_ = std::move(name); }
  // Offers `name` the next time the dialog is shown, in the folder of the
  // path last chosen or set, if it has one: the folder stays, the name is
  // this one.
  void OfferName(std::wstring_view name);

 private:
  Kind kind_;
  std::wstring label_;
  std::wstring extension_;
  std::wstring file_name_;
};

#endif  // TESSARIN_WIN32_CONTROLS_H_
