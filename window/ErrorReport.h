// The application's standard error report, as both windows make it: the
// text it shows, the handlers that run through it, and the list code page
// that an unknown encoding's name falls back from.
#ifndef TESSARIN_WINDOW_ERRORREPORT_H_
#define TESSARIN_WINDOW_ERRORREPORT_H_

#include <functional>
#include <string>
#include <string_view>

#include "tessarin/code_page.h"

namespace tessarin::window {

// Shows the standard error report for a failure's message, UTF-8 as the
// core words it.
using ErrorReporter = std::function<void(std::string_view message)>;

// Returns the text of the standard error report for an error `message`: the
// message with a full stop appended when its last character's code is above
// that of '.'.
[[nodiscard]] std::u16string ErrorReportText(std::u16string_view message);

// Runs an event handler; an exception that escapes it goes to `report`, in
// the core's words (running out of memory included).
void RunReportingErrors(const std::function<void()>& handler, const ErrorReporter& report);

// Returns the code page in which the window reads and saves lists: the one
// TESSARIN_ENCODING names, else the system's. An unknown name goes to
// `report`, and the system's code page is used, so that a program started
// from a menu, with no terminal to read, still says what is wrong and still
// opens.
[[nodiscard]] tessarin::CodePage ListCodePage(const ErrorReporter& report);

}  // namespace tessarin::window

#endif  // TESSARIN_WINDOW_ERRORREPORT_H_
