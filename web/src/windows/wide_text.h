// UTF-8 to the UTF-16 of the Windows calls and back, for the fetcher.
#ifndef TESSARIN_WEB_SRC_WINDOWS_WIDE_TEXT_H_
#define TESSARIN_WEB_SRC_WINDOWS_WIDE_TEXT_H_

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tessarin::web::internal {

// Asks MultiByteToWideChar for the size first, then fills a string of that size. The length is
// passed explicitly, so no terminator is counted: the two bytes of "é" give a size of 1. Empty
// input returns early, as the call fails on a length of 0.
inline std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                      size);
  return wide;
}

inline std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  // Counts bytes, not characters: a surrogate pair, two units of `wide`, needs 4.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_SRC_WINDOWS_WIDE_TEXT_H_
