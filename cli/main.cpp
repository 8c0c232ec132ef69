// tessarin-check: see check_command.h.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <clocale>
#include <iostream>
#include <istream>
#include <string>
#include <vector>

#include "check_command.h"
#include "descriptor_input.h"
#include "tessarin/pending_file.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // A result file that outgrows the file-size limit must fail as a write
  // error, leaving the old file in place, instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  // Interrupted, the command leaves no temporary file behind.
  tessarin::RemovePendingFilesOnSignals();

  const tessarin::cli::ProgressSettings progress = tessarin::cli::ProgressOnStandardError();

  // A closed standard output cannot take a result: "-" is refused at once.
  if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) std::cout.setstate(std::ios::badbit);

  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  tessarin::cli::DescriptorInput standard_input(STDIN_FILENO);
  std::istream in(&standard_input);
  return tessarin::cli::RunCheck(args, in, std::cout, std::cerr, progress);
}
