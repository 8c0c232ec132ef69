// The desktop seam: the system's dialogs and the shell, as the program
// calls them (message boxes, file dialogs, a line of text asked for, popup
// menus, opening an address). Everything the window and its controls show
// beyond their own windows goes through Desktop(), where a test puts its
// own functions to see what would be shown and to answer for the user.
#ifndef TESSARIN_WIN32_DESKTOP_H_
#define TESSARIN_WIN32_DESKTOP_H_

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <optional>
#include <string>

#include "LongWords.h"

// The system's dialogs and the shell, as the program calls them.
struct TDesktop {
  // The system's message box, the words of `text` too long for a line
  // broken (kMessageBoxBreaks).
  std::function<int(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags)>
      message_box;
  std::function<BOOL(OPENFILENAMEW* dialog)> open_dialog = GetOpenFileNameW;
  std::function<BOOL(OPENFILENAMEW* dialog)> save_dialog = GetSaveFileNameW;
  std::function<void(HWND owner, const wchar_t* address)> open_address;
  // A small modal dialog that asks for one line of text: `title` its
  // caption, `prompt` the label above the field. Returns the text typed, or
  // nothing when cancelled.
  std::function<std::optional<std::wstring>(HWND owner, const wchar_t* title,
                                            const wchar_t* prompt)>
      input_box;
  // Shows the popup menu `menu` at `at` (screen coordinates) for `owner` and
  // returns the identifier of the item chosen, 0 when none was.
  std::function<UINT(HMENU menu, POINT at, HWND owner)> popup_menu;
};

// The line breaks that a message box's text gets in its long words: the box
// breaks lines at spaces only, and widens past the screen for a word longer
// than a line holds. A break goes only before a character as the system's
// character types tell (GetStringTypeW).
extern const tessarin::window::LongWordBreaks kMessageBoxBreaks;

// Returns the program's one TDesktop: the system's own dialogs and shell
// until a test replaces them.
[[nodiscard]] TDesktop& Desktop();

#endif  // TESSARIN_WIN32_DESKTOP_H_
