// Start-up: the common controls, the main window, and the message loop until
// the window is closed.
#include <windows.h>

#include "Application.h"
#include "Unit1.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int show_command) {
  application::Initialize();
  TForm1 form(application::ListCodePage());
  return application::Run(form, show_command);
}
