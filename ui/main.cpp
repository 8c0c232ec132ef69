// Start-up: the command line, the application object, the main window, and
// the event loop until the window is closed.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "Application.h"
#include "Unit1.h"
#include "CommandLine.h"
#include "tessarin/pending_file.h"

int main(int argc, char** argv) {
  // --help, --version and a bad command line are answered before Qt, which
  // needs a display, is started.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const WindowArguments arguments = ReadWindowArguments(args, std::cout, std::cerr);
  if (arguments.exit_status) return *arguments.exit_status;

  // A write beyond the file-size limit must fail like any write error and be
  // reported, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // Ended by a signal while saving, the program leaves no temporary file.
  tessarin::RemovePendingFilesOnSignals();

  TApplication application(argc, argv);
  TForm1 form(TApplication::ListCodePage());
  FillPathFields(form, arguments.list_files);
  return application.Run(form);
}
