// The application around Tessarin's window: the message loop that runs it,
// the handling of pending messages while a run is busy, and the standard
// error report. What the program asks of the system beyond its own window
// (message boxes, file dialogs, opening an address), which tests replace, is
// the desktop seam of Desktop.h, which comes with this header.
//
// Failures of the link-processing core are exceptions that no event handler
// catches: every handler runs through application::Dispatch, which reports
// an exception that escapes it and lets the program carry on. None may
// unwind through the system's frames that called the window procedure.
#ifndef TESSARIN_WIN32_APPLICATION_H_
#define TESSARIN_WIN32_APPLICATION_H_

#include <windows.h>

#include <functional>
#include <string_view>

#include "Desktop.h"
#include "ErrorReport.h"
#include "tessarin/code_page.h"

class TForm1;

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
// tessarin::window::ListCodePage), an unknown name shown in the standard
// error report.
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
