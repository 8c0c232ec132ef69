#include "Edit.h"

#include <commctrl.h>
#include <windowsx.h>

#include <utility>

#include "Texts.h"
#include "WideText.h"
#include "tessarin/messages.h"

namespace texts = tessarin::window::texts;

namespace {

// The names in the language of the user's Windows.
const texts::EditCommandNames& EditCommands() {
  return tessarin::UserLanguage() == tessarin::Language::kRussian ? texts::kRussianEditCommands
                                                                  : texts::kEnglishEditCommands;
}

}  // namespace

void TEdit::Create(HWND parent) {
  TControl::Create(L"EDIT", L"", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                   parent);
}

bool TEdit::ReadOnly() const { return (GetWindowLongW(handle_, GWL_STYLE) & ES_READONLY) != 0; }

void TEdit::SetReadOnly(bool read_only) { Edit_SetReadOnly(handle_, read_only); }

void TEdit::SetFieldMenuItems(FieldMenuItems items) {
  field_menu_items_ = std::move(items);
  SetWindowSubclass(handle_, FieldProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK TEdit::FieldProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                  UINT_PTR /*id*/, DWORD_PTR field) {
  if (message == WM_CONTEXTMENU) {
    reinterpret_cast<TEdit*>(field)->ShowFieldMenu(lparam);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, FieldProc, 0);
  return DefSubclassProc(window, message, wparam, lparam);
}

void TEdit::ShowFieldMenu(LPARAM at) {
  POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (point.x == -1 && point.y == -1) {
    // Opened from the keyboard: at the caret.
    point = {};
    if (GetFocus() == handle_) GetCaretPos(&point);
    ClientToScreen(handle_, &point);
  }
  if (GetFocus() != handle_) SetFocus(handle_);
  TPopupMenu menu;
  AddEditCommands(menu);
  menu.AddSeparator();
  field_menu_items_(menu);
  menu.Show(handle_, point);
}

void TEdit::AddEditCommands(TPopupMenu& menu) {
  const texts::EditCommandNames& names = EditCommands();
  const HWND box = handle_;
  const auto send = [box](UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return [=] { SendMessageW(box, message, wparam, lparam); };
  };
  const bool writable = !ReadOnly();
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool selected = start != end;

  menu.Add(Wide(names.undo), writable && SendMessageW(box, EM_CANUNDO, 0, 0) != 0, send(WM_UNDO));
  menu.AddSeparator();
  menu.Add(Wide(names.cut), writable && selected, send(WM_CUT));
  menu.Add(Wide(names.copy), selected, send(WM_COPY));
  menu.Add(Wide(names.paste), writable && IsClipboardFormatAvailable(CF_UNICODETEXT),
           send(WM_PASTE));
  menu.Add(Wide(names.clear), writable && selected, send(WM_CLEAR));
  menu.AddSeparator();
  const auto length = static_cast<DWORD>(GetWindowTextLengthW(box));
  menu.Add(Wide(names.select_all), start != 0 || end < length, send(EM_SETSEL, 0, -1));
}
