/*
 * Describes standard error for progress display, enabled when it is a console whose screen buffer
 * can be queried.
 */
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "progress_bar.h"

namespace tessarin::cmdline {

ProgressSettings ProgressOnStandardError() {
  ProgressSettings progress;
  CONSOLE_SCREEN_BUFFER_INFO console{};
  progress.enabled = _isatty(_fileno(stderr)) != 0 &&
                     GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console);
  if (progress.enabled) {
    // The visible window's width, both edges included: 0 to 119 is 120 columns.
    const int columns = console.srWindow.Right - console.srWindow.Left + 1;
    if (columns > 0) progress.columns = columns;
  }
  return progress;
}

}  // namespace tessarin::cmdline
