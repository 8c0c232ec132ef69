// The command line of the window program:
//
//   tessarin [SITE_LIST [EXPECTED_LIST]]
//
// The list files given fill the window's two path fields, as a file
// manager's "Open with" passes them. --help and --version are answered, and
// a bad command line refused, before anything needs a display. Qt's own
// options (-platform NAME, -style NAME, ...) are left for Qt.
#ifndef TESSARIN_UI_COMMANDLINE_H_
#define TESSARIN_UI_COMMANDLINE_H_

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

class TForm1;

struct WindowArguments {
  std::vector<std::string> list_files;  // the site list, then the expected list
  std::optional<int> exit_status;       // set where the program ends without a window
};

// Reads `args` (the arguments without the program name). Prints the help or
// the version to `out`, and a refusal of an unknown option or of a third
// list file to `err`, in the user's language (tessarin::UserLanguage); the
// exit status is then 0, or 2 for a refusal or when `out` cannot take the
// help or the version (which `err` then says).
[[nodiscard]] WindowArguments ReadWindowArguments(std::span<const std::string> args,
                                                  std::ostream& out, std::ostream& err);

// Puts the list files given into the path fields: the first into Edit1, the
// second into Edit2.
void FillPathFields(TForm1& form, std::span<const std::string> list_files);

#endif  // TESSARIN_UI_COMMANDLINE_H_
