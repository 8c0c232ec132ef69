// tessarin-collect on Windows: see collect_command.h. The arguments arrive
// in UTF-16 and are passed on in UTF-8; the standard streams carry bytes as
// they are. Ctrl+C, Ctrl+Break and closing the console stop the crawl (what
// is found is saved with --partial).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iostream>
#include <string>
#include <vector>

#include "collect_command.h"
#include "tessarin/pending_file.h"

namespace {

tessarin::collect::CrawlStatus* g_status = nullptr;

// Returns `text` in UTF-8, a lone surrogate as U+FFFD.
std::string Utf8(const wchar_t* text) {
  const int length = static_cast<int>(std::wcslen(text));
  if (length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// Registered after the one that removes temporary files, so called first:
// the first event stops the crawl; a second one goes on to that handler.
BOOL WINAPI StopCrawl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_status->Stopped()) return FALSE;
  g_status->Stop();
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The progress line and the messages are UTF-8 (the Russian ones too).
  SetConsoleOutputCP(CP_UTF8);
  tessarin::RemovePendingFilesOnSignals();

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
  const HANDLE standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (standard_output == nullptr || standard_output == INVALID_HANDLE_VALUE) {
    std::cout.setstate(std::ios::badbit);
  }
  std::cerr.setf(std::ios::unitbuf);
  tessarin::collect::CrawlStatus status(std::cerr, tessarin::cli::ProgressOnStandardError());
  g_status = &status;
  SetConsoleCtrlHandler(StopCrawl, TRUE);
  const int exit_status = tessarin::collect::RunCollect(args, std::cout, std::cerr, status);
  std::cout.flush();
  return exit_status;
}
