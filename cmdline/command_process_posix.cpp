// CommandProcess on Linux.
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <iostream>

#include "command_process.h"
#include "tessarin/pending_file.h"

namespace tessarin::cmdline {

struct CommandProcess::Consoles {};

CommandProcess::CommandProcess(int argc, char** argv)
    : args_(argv + (argc > 0 ? 1 : 0), argv + argc),
      input_(STDIN_FILENO),
      in_(&input_) {
  std::setlocale(LC_ALL, "");
  std::signal(SIGXFSZ, SIG_IGN);
  RemovePendingFilesOnSignals();
  progress_ = ProgressOnStandardError();
  if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) std::cout.setstate(std::ios::badbit);
}

CommandProcess::~CommandProcess() {
  std::cout.flush();
  std::cerr.flush();
}

}  // namespace tessarin::cmdline
