#include "System.h"

#include <windows.h>

#include <iterator>

#include "tessarin/report.h"

void RefreshCursor() {
  POINT at{};
  GetCursorPos(&at);
  HWND under = WindowFromPoint(at);
  if (under == nullptr || GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) return;
  const auto hit_test = static_cast<WORD>(SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)));
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
               MAKELPARAM(hit_test, WM_MOUSEMOVE));
}

char ReportSeparator() {
  wchar_t separator[8] = {};
  // The length counts the closing NUL.
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SLIST, separator,
                                     static_cast<int>(std::size(separator)));
  const wchar_t first = separator[0];
  return length == 2 && first < 0x80 && tessarin::IsCsvSeparator(static_cast<char>(first))
             ? static_cast<char>(first)
             : ',';
}
