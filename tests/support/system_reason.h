// The reasons that file errors give in the window's language, Russian: for
// errno values the core's message table words them; Windows' error codes
// the system does, its texts depending on its version and the user's
// language, so there they are asked of the system itself.
#ifndef TESSARIN_TESTS_SUPPORT_SYSTEM_REASON_H_
#define TESSARIN_TESTS_SUPPORT_SYSTEM_REASON_H_

#include <string>

#include "tessarin/errors.h"

#if defined(_WIN32)
#include <windows.h>

#include <filesystem>
#else
#include <cerrno>
#endif

namespace tessarin::testing {

#if defined(_WIN32)
// The system's text for the error code `code`, without the final period and
// line break that Windows ends it with.
inline std::string SystemReason(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason(text, text == nullptr ? 0 : length);
  LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r')) reason.pop_back();
  if (!reason.empty() && reason.back() == L'.') reason.pop_back();
  const std::u8string utf8 = std::filesystem::path(reason).u8string();
  return std::string(utf8.begin(), utf8.end());
}

inline constexpr SystemError kNoSuchFile = WindowsError(ERROR_FILE_NOT_FOUND);
inline std::string NoSuchFileReason() { return SystemReason(ERROR_FILE_NOT_FOUND); }
#else
inline constexpr SystemError kNoSuchFile = ErrnoError(ENOENT);
inline std::string NoSuchFileReason() { return "Нет такого файла или каталога"; }
#endif

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_SUPPORT_SYSTEM_REASON_H_
