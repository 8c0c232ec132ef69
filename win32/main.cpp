// Start-up: the common controls, the main window, and the message loop until
// the window is closed. List files named on the command line fill the two
// path fields, as Explorer's "Open with" passes them: the first the site
// list's, the second the expected list's; any further ones are left alone.
#include <windows.h>
#include <shellapi.h>

#include "Application.h"
#include "Unit1.h"

namespace {

void FillPathFields(TForm1& form) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return;
  TEdit* const fields[] = {&form.Edit1, &form.Edit2};
  for (int i = 1; i < count && i <= 2; ++i) fields[i - 1]->SetText(arguments[i]);
  LocalFree(arguments);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int show_command) {
  application::Initialize();
  TForm1 form(application::ListCodePage());
  FillPathFields(form);
  return application::Run(form, show_command);
}
