#include "InputBox.h"

#include <string_view>
#include <vector>

#include "Texts.h"
#include "WideText.h"

namespace texts = tessarin::window::texts;

namespace {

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

}  // namespace

std::optional<std::wstring> ShowInputBox(HWND owner, const wchar_t* title, const wchar_t* prompt) {
  DialogTemplate dialog(title, 240, 62, 4);
  dialog.Item(SS_LEFT | SS_NOPREFIX, 7, 7, 226, 9, 0xFFFF, 0x82, prompt);
  dialog.Item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 18, 226, 14, kInputField, 0x81, L"");
  dialog.Item(WS_TABSTOP | BS_DEFPUSHBUTTON, 129, 41, 50, 14, IDOK, 0x80, Wide(texts::kOk));
  dialog.Item(WS_TABSTOP | BS_PUSHBUTTON, 183, 41, 50, 14, IDCANCEL, 0x80, Wide(texts::kCancel));
  std::wstring text;
  const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner,
                                                 InputBoxProc, reinterpret_cast<LPARAM>(&text));
  if (answer != IDOK) return std::nullopt;
  return text;
}
