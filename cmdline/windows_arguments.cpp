/*
 * Converts the wide arguments after the program name to UTF-8. Each is converted twice, first to
 * learn the size and then to fill the string.
 */
#include "windows_arguments.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace tessarin::cmdline {
namespace {

std::string Utf8(const wchar_t* text) {
  const int length = static_cast<int>(std::wcslen(text));
  // WideCharToMultiByte fails for a length of 0, so an empty argument is answered here and keeps
  // its place in the list.
  if (length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace

std::vector<std::string> ArgumentsInUtf8(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
  return args;
}

}  // namespace tessarin::cmdline
