// tessarin-check: see check_command.h.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "check_command.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // A result file that outgrows the file-size limit must fail as a write
  // error, leaving the old file in place, instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);

  tessarin::cli::ProgressSettings progress;
  progress.enabled = isatty(STDERR_FILENO) == 1;
  winsize size{};
  if (progress.enabled && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    progress.columns = size.ws_col;
  }

  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tessarin::cli::RunCheck(args, std::cin, std::cout, std::cerr, progress);
}
