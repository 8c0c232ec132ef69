#include "Application.h"

#include <commctrl.h>
#include <shellapi.h>

#include <vector>

#include "Controls.h"
#include "Texts.h"
#include "Unit1.h"

namespace {

// Returns whether `window` is a push button, which Enter presses as space
// does while it has the focus.
bool IsPushButton(HWND window) {
  wchar_t class_name[16] = {};
  GetClassNameW(window, class_name, static_cast<int>(std::size(class_name)));
  const LONG type = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
  return lstrcmpiW(class_name, L"Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

void OpenAddress(HWND owner, const wchar_t* address) {
  ShellExecuteW(owner, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

// Returns whether a line may break before `unit`: not inside a surrogate
// pair, nor between a letter and the marks or joiners that follow it, as the
// system's character types tell.
bool StartsCharacter(char16_t unit) {
  if (IS_LOW_SURROGATE(unit) || unit == 0x200C || unit == 0x200D) return false;
  const wchar_t wide = unit;
  WORD type = 0;
  GetStringTypeW(CT_CTYPE3, &wide, 1, &type);
  return (type & (C3_NONSPACING | C3_DIACRITIC | C3_VOWELMARK)) == 0;
}

std::vector<std::size_t> CharacterStarts(std::u16string_view word) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < word.size(); ++at) {
    if (at == 0 || StartsCharacter(word[at])) starts.push_back(at);
  }
  return starts;
}

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags) {
  const std::wstring_view given(text);
  const std::wstring shown = Wide(WithBreaksInLongWords(
      std::u16string(given.begin(), given.end()), kMessageBoxBreaks));
  return MessageBoxW(owner, shown.c_str(), caption, flags);
}

// A dialog template made in memory, for DialogBoxIndirectParamW: the
// header, then each item, in the layout the system reads.
class DialogTemplate {
 public:
  DialogTemplate(std::wstring_view title, short width, short height, WORD items) {
    Dword(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    Dword(0);  // extended style
    Word(items);
    for (const short value : {short{0}, short{0}, width, height}) Word(static_cast<WORD>(value));
    Word(0);  // no menu
    Word(0);  // the standard dialog class
    Text(title);
    Word(8);  // points
    Text(L"Tahoma");
  }

  // Adds a control of the predefined class `atom` (0x80 button, 0x81 edit,
  // 0x82 static).
  void Item(DWORD style, short x, short y, short width, short height, WORD id, WORD atom,
            std::wstring_view text) {
    if (words_.size() % 2 != 0) Word(0);  // each item on a DWORD boundary
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    for (const short value : {x, y, width, height}) Word(static_cast<WORD>(value));
    Word(id);
    Word(0xFFFF);
    Word(atom);
    Text(text);
    Word(0);  // no creation data
  }

  [[nodiscard]] const DLGTEMPLATE* Get() const {
    return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
  }

 private:
  void Word(WORD value) { words_.push_back(value); }
  void Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  void Text(std::wstring_view text) {
    words_.insert(words_.end(), text.begin(), text.end());
    Word(0);
  }

  std::vector<WORD> words_;  // a vector's storage is aligned for a DWORD
};

constexpr WORD kInputField = 100;

INT_PTR CALLBACK InputBoxProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    return TRUE;  // the focus to the field, the first control that takes it
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    if (LOWORD(wparam) == IDOK) {
      *reinterpret_cast<std::wstring*>(GetWindowLongPtrW(dialog, DWLP_USER)) =
          WindowText(GetDlgItem(dialog, kInputField));
    }
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

// Asks for a line of text in a dialog of a label, a field and the buttons OK
// and Cancel.
std::optional<std::wstring> ShowInputBox(HWND owner, const wchar_t* title, const wchar_t* prompt) {
  DialogTemplate dialog(title, 240, 62, 4);
  dialog.Item(SS_LEFT | SS_NOPREFIX, 7, 7, 226, 9, 0xFFFF, 0x82, prompt);
  dialog.Item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 18, 226, 14, kInputField, 0x81, L"");
  dialog.Item(WS_TABSTOP | BS_DEFPUSHBUTTON, 129, 41, 50, 14, IDOK, 0x80, Wide(ui_text::kOk));
  dialog.Item(WS_TABSTOP | BS_PUSHBUTTON, 183, 41, 50, 14, IDCANCEL, 0x80,
              Wide(ui_text::kCancel));
  std::wstring text;
  const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner,
                                                 InputBoxProc, reinterpret_cast<LPARAM>(&text));
  if (answer != IDOK) return std::nullopt;
  return text;
}

UINT TrackMenu(HMENU menu, POINT at, HWND owner) {
  return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                          at.x, at.y, 0, owner, nullptr));
}

}  // namespace

const LongWordBreaks kMessageBoxBreaks{
    .longest_word = 60, .every = 60, .mark = u'\n', .character_starts = CharacterStarts};

TDesktop& Desktop() {
  static TDesktop desktop{
      .message_box = ShowMessageBox,
      .open_address = OpenAddress,
      .input_box = ShowInputBox,
      .popup_menu = TrackMenu};
  return desktop;
}

namespace application {

void Initialize() {
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                                         ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&classes);
}

void Dispatch(const std::function<void()>& handler) { RunReportingErrors(handler, ShowErrorReport); }

void ShowErrorReport(std::string_view message) {
  const std::wstring wide = WideFromUtf8(message);
  const std::wstring text = Wide(ErrorReportText(std::u16string(wide.begin(), wide.end())));
  const std::wstring caption = Wide(ui_text::kCaption);
  Desktop().message_box(GetActiveWindow(), text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

tessarin::CodePage ListCodePage() { return ::ListCodePage(ShowErrorReport); }

void HandleMessage(MSG& message) {
  // Escape is the window's, whichever control has the focus: it stops a
  // collection of a site's links (see TForm1::OnCommand).
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
    if (const HWND root = GetAncestor(message.hwnd, GA_ROOT)) {
      SendMessageW(root, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    }
    return;
  }
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && IsPushButton(message.hwnd)) {
    SendMessageW(message.hwnd, BM_CLICK, 0, 0);
    return;
  }
  // Tab, the arrows and space move through the window and press buttons as
  // they do in a dialog.
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  if (root != nullptr && IsDialogMessageW(root, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void HandlePendingMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The message loop ends the program once the work in hand is done.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    HandleMessage(message);
  }
}

int Run(TForm1& form, int show_command) {
  ShowWindow(form.Handle(), show_command);
  UpdateWindow(form.Handle());
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) HandleMessage(message);
  return static_cast<int>(message.wParam);
}

}  // namespace application
