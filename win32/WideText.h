// The texts of the core and of the window logic (UTF-16, UTF-8) as
// Windows' wide strings, and the text a window holds.
#ifndef TESSARIN_WIN32_WIDE_TEXT_H_
#define TESSARIN_WIN32_WIDE_TEXT_H_

#include <windows.h>

#include <string>
#include <string_view>

// `text`, UTF-16 as the core and the shared texts hold it, as a wide string.
[[nodiscard]] std::wstring Wide(std::u16string_view text);
// `text`, UTF-8 as the core's messages are, as a wide string.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view text);
// Returns the text of `window`: a control's content, a window's caption.
[[nodiscard]] std::wstring WindowText(HWND window);

#endif  // TESSARIN_WIN32_WIDE_TEXT_H_
