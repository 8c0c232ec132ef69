// The command line of a Windows program, which arrives in UTF-16.
#ifndef TESSARIN_CMDLINE_WINDOWS_ARGUMENTS_H_
#define TESSARIN_CMDLINE_WINDOWS_ARGUMENTS_H_

#include <string>
#include <vector>

namespace tessarin::cmdline {

// Returns the arguments after the program's name in UTF-8, a lone surrogate
// (a name Windows allows) as U+FFFD: a file it named cannot be opened then,
// which the command says.
[[nodiscard]] std::vector<std::string> ArgumentsInUtf8(int argc, wchar_t** argv);

}  // namespace tessarin::cmdline

#endif  // TESSARIN_CMDLINE_WINDOWS_ARGUMENTS_H_
