// Start-up: the application object, the main window, and the event loop
// until the window is closed.
#include <csignal>

#include "Application.h"
#include "Unit1.h"
#include "tessarin/code_page.h"
#include "tessarin/pending_file.h"

int main(int argc, char** argv) {
  // A write beyond the file-size limit must fail like any write error and be
  // reported, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // Ended by a signal while saving, the program leaves no temporary file.
  tessarin::RemovePendingFilesOnSignals();

  TApplication application(argc, argv);
  TForm1 form(tessarin::CodePage::FromLocale());
  return application.Run(form);
}
