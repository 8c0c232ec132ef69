// tessarin-collect on Windows: see collect_command.h. The arguments arrive
// in UTF-16 and are passed on in UTF-8; the standard streams carry bytes as
// they are. Ctrl+C and Ctrl+Break stop the crawl (cli::StopOnInterrupt; what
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
#include "windows_arguments.h"

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The progress line and the messages are UTF-8 (the Russian ones too).
  SetConsoleOutputCP(CP_UTF8);
  tessarin::RemovePendingFilesOnSignals();

  const std::vector<std::string> args = tessarin::cli::ArgumentsInUtf8(argc, argv);
  const HANDLE standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (standard_output == nullptr || standard_output == INVALID_HANDLE_VALUE) {
    std::cout.setstate(std::ios::badbit);
  }
  std::cerr.setf(std::ios::unitbuf);
  tessarin::cli::CrawlStatus status(std::cerr, tessarin::cli::ProgressOnStandardError());
  const int exit_status = tessarin::collect::RunCollect(args, std::cout, std::cerr, status);
  std::cout.flush();
  return exit_status;
}
