// tessarin-check on Windows: see check_command.h. The arguments arrive in
// UTF-16 and are passed on in UTF-8; the standard streams carry bytes as
// they are (no CR added before LF), and a console shows the messages'
// UTF-8 as text.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iostream>
#include <istream>
#include <string>
#include <vector>

#include "check_command.h"
#include "descriptor_input.h"
#include "tessarin/pending_file.h"

namespace {

// Returns `text` in UTF-8, a lone surrogate (a name Windows allows) as
// U+FFFD: the file it named cannot be opened then, which the command says.
std::string Utf8(const wchar_t* text) {
  const int length = static_cast<int>(std::wcslen(text));
  if (length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

tessarin::cli::ProgressSettings ProgressOnConsole() {
  tessarin::cli::ProgressSettings progress;
  CONSOLE_SCREEN_BUFFER_INFO console{};
  progress.enabled = _isatty(_fileno(stderr)) != 0 &&
                     GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console);
  if (progress.enabled) {
    const int columns = console.srWindow.Right - console.srWindow.Left + 1;
    if (columns > 0) progress.columns = columns;
  }
  return progress;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The console shows UTF-8 while the command runs, and its own code page
  // again afterwards: the setting outlives the process otherwise.
  const UINT console_page = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  // Interrupted, the command leaves no temporary file behind.
  tessarin::RemovePendingFilesOnSignals();

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
  tessarin::cli::DescriptorInput standard_input(_fileno(stdin));
  std::istream in(&standard_input);
  const int status = tessarin::cli::RunCheck(args, in, std::cout, std::cerr, ProgressOnConsole());
  std::cout.flush();
  std::cerr.flush();
  if (console_page != 0) SetConsoleOutputCP(console_page);
  return status;
}
