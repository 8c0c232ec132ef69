// tessarin-check: see check_command.h. The process is set up as every
// command's is (command_process.h).
#include <iostream>

#include "check_command.h"
#include "command_process.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  tessarin::cmdline::CommandProcess process(argc, argv);
  return tessarin::cli::RunCheck(process.args(), process.in(), std::cout, std::cerr,
                                 process.progress());
}
