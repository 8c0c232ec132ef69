// The set-up that both commands' programs make before they run, one way on
// each system:
//
//   int main(int argc, char** argv) {  // wmain(int, wchar_t**) on Windows
//     tessarin::cmdline::CommandProcess process(argc, argv);
//     return tessarin::cli::RunCheck(process.args(), process.in(), std::cout, std::cerr,
//                                    process.progress());
//   }
//
// On Linux: the user's locale; a result file that outgrows the file-size
// limit fails as a write error (SIGXFSZ ignored) instead of killing the
// process. On Windows: the arguments, which arrive in UTF-16, passed on in
// UTF-8; redirected, the standard streams carry bytes as they are (no CR
// added before LF), and a console is given text, through WriteConsoleW:
// each piece flushed, read as UTF-8 where it is valid UTF-8 (the messages,
// the progress line, the site list) and in the ANSI code page (the lists'
// own) where not. On both: interrupted, the command leaves no temporary
// file behind; a closed standard output makes std::cout bad, so that "-"
// is refused at once instead of taking a result; standard input tells a
// read error from its end (DescriptorInput).
#ifndef TESSARIN_CMDLINE_COMMAND_PROCESS_H_
#define TESSARIN_CMDLINE_COMMAND_PROCESS_H_

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "descriptor_input.h"
#include "progress_bar.h"

namespace tessarin::cmdline {

class CommandProcess {
 public:
  // Sets the process up as described above, with the command line that
  // main (wmain on Windows) was given.
#ifdef _WIN32
  CommandProcess(int argc, wchar_t** argv);
#else
  CommandProcess(int argc, char** argv);
#endif
  // Flushes std::cout and std::cerr, and gives them back their own buffers.
  ~CommandProcess();
  CommandProcess(const CommandProcess&) = delete;
  CommandProcess& operator=(const CommandProcess&) = delete;

  // The arguments after the program's name, in UTF-8.
  [[nodiscard]] const std::vector<std::string>& args() const { return args_; }
  // Standard input.
  [[nodiscard]] std::istream& in() { return in_; }
  // The settings of a progress line on standard error (ProgressOnStandardError).
  [[nodiscard]] const ProgressSettings& progress() const { return progress_; }

 private:
  struct Consoles;  // Windows: the consoles that std::cout and std::cerr write to

  std::vector<std::string> args_;
  ProgressSettings progress_;
  DescriptorInput input_;
  std::istream in_;
  std::unique_ptr<Consoles> consoles_;
};

}  // namespace tessarin::cmdline

#endif  // TESSARIN_CMDLINE_COMMAND_PROCESS_H_
