// The multi-line text box that shows a list of links: it takes a long list
// in pieces, and tells the lines it was given from lines typed or changed
// since.
#ifndef TESSARIN_WIN32_MEMO_H_
#define TESSARIN_WIN32_MEMO_H_

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Edit.h"
#include "PopupMenu.h"
#include "tessarin/link_list.h"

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

#endif  // TESSARIN_WIN32_MEMO_H_
