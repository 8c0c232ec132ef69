// The application around Tessarin's window: the message loop that runs it,
// the handling of pending messages while a run is busy, the standard error
// report, and what the program asks of the system beyond its own window
// (message boxes, file dialogs, opening an address), which tests replace.
//
// Failures of the link-processing core are exceptions that no event handler
// catches: every handler runs through application::Dispatch, which reports
// an exception that escapes it and lets the program carry on. None may
// unwind through the system's frames that called the window procedure.
#ifndef TESSARIN_WIN32_APPLICATION_H_
#define TESSARIN_WIN32_APPLICATION_H_

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ErrorReport.h"
#include "LongWords.h"
#include "tessarin/code_page.h"

class TForm1;

// The system's dialogs and the shell, as the program calls them. A test
// puts its own functions here to see what would be shown and to answer for
// the user.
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
extern const LongWordBreaks kMessageBoxBreaks;

// Returns the program's one TDesktop.
[[nodiscard]] TDesktop& Desktop();

namespace application {

// Makes the common controls' window classes available.
void Initialize();

// Runs an event handler; an exception that escapes it is shown in the
// standard error report.
void Dispatch(const std::function<void()>& handler);

// Shows the standard error report for `message` (UTF-8), its text
// ErrorReportText's: a message box with the stop icon and an OK button,
// captioned "Tessarin", owned by the program's active window.
void ShowErrorReport(std::string_view message);

// Returns the code page in which the window reads and saves lists (see
// ::ListCodePage), an unknown name shown in the standard error report.
[[nodiscard]] tessarin::CodePage ListCodePage();

// Handles one message as the message loop does: the keyboard's dialog keys
// (Tab, arrows, Enter and space on a focused button) first.
void HandleMessage(MSG& message);

// Handles every message pending for the program's windows, then returns.
void HandlePendingMessages();

// Shows `form` with `show_command` and handles messages until it has been
// closed. Returns the program's exit code.
int Run(TForm1& form, int show_command);

}  // namespace application

#endif  // TESSARIN_WIN32_APPLICATION_H_
