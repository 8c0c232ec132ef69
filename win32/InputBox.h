// The small modal dialog that asks for one line of text, which Windows does
// not have: a label, a field and the buttons OK and Cancel, from a dialog
// template made in memory.
#ifndef TESSARIN_WIN32_INPUT_BOX_H_
#define TESSARIN_WIN32_INPUT_BOX_H_

#include <windows.h>

#include <optional>
#include <string>

// Asks for a line of text, modal to `owner`: `title` the dialog's caption,
// `prompt` the label above the field. Returns the text typed, or nothing
// when cancelled.
[[nodiscard]] std::optional<std::wstring> ShowInputBox(HWND owner, const wchar_t* title,
                                                       const wchar_t* prompt);

#endif  // TESSARIN_WIN32_INPUT_BOX_H_
