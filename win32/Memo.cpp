#include "Memo.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <numeric>
#include <utility>

#include "Fonts.h"
#include "WideText.h"
#include "tessarin/errors.h"

namespace {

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

}  // namespace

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
