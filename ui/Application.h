// The application object of Tessarin: the program's names, icon and Qt's own
// texts in Russian, whatever the user's locale, the event loop that runs the
// main window, and the standard error report. Qt's own settings (its file
// dialogs' history and folders) are neither read nor written: the program
// keeps no state from one start to the next.
//
// Failures of the link-processing core are exceptions that no event handler
// catches: every handler runs through TApplication::Dispatch, which reports
// an exception that escapes it and lets the program carry on.
#ifndef TESSARIN_UI_APPLICATION_H_
#define TESSARIN_UI_APPLICATION_H_

#include <QApplication>
#include <QString>

#include <functional>
#include <string_view>

#include "ErrorReport.h"
#include "tessarin/code_page.h"

class TForm1;

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);

  // Runs an event handler. An exception that escapes it is shown in the
  // standard error report here, before it could unwind through Qt's own
  // frames, which are not built to pass exceptions on. Emits
  // HandlerReturned at the end.
  static void Dispatch(const std::function<void()>& handler);

  // Shows `form` and handles events until it has been closed. A close asked
  // for while a run is in progress waits: the window stays, its commands
  // off, until the run has ended and its completion message or error report
  // has been answered; then it closes. A collection of a site's links asks
  // first whether to stop, and stops (or the window stays, as it was).
  // Returns the event loop's exit code.
  int Run(TForm1& form);

  // Shows the standard error report for `message` (UTF-8), its text
  // ErrorReportText's: a critical message box captioned with the
  // application title, owned by the active window.
  static void ShowErrorReport(std::string_view message);

  // Returns the code page in which the window reads and saves lists (see
  // tessarin::window::ListCodePage), an unknown name shown in the standard
  // error report.
  static tessarin::CodePage ListCodePage() {
    return tessarin::window::ListCodePage(ShowErrorReport);
  }

 signals:
  // A handler run through Dispatch has returned, its error report, if any,
  // answered.
  void HandlerReturned();
};

#endif  // TESSARIN_UI_APPLICATION_H_
