// The command line of tessarin-check, read the way GNU tools read theirs:
// short options ("-w FILE", "-wFILE", "-qw FILE"), long options ("--white
// FILE", "--white=FILE", or any unambiguous prefix such as "--wh=FILE"),
// options and operands in any order, and "--" to end the options. A lone "-"
// is an operand.
#ifndef TESSARIN_CLI_COMMAND_LINE_H_
#define TESSARIN_CLI_COMMAND_LINE_H_

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessarin/errors.h"

namespace tessarin::cli {

struct CommandLine {
  std::vector<std::string> operands;
  std::optional<std::string> white_path;  // -w, --white
  std::optional<std::string> black_path;  // -b, --black
  std::optional<std::string> report_path;    // -r, --report
  std::optional<std::string> report_format;  // --report-format
  std::optional<std::string> csv_separator;  // --csv-separator
  std::optional<std::string> encoding;    // -e, --encoding
  std::optional<std::string> threads;     // -j, --threads
  bool quiet = false;                     // -q, --quiet
  bool help = false;                      // -h, --help
  bool version = false;                   // --version
};

// Reads `args` (the arguments without the program name). When an option is
// given twice, the last one counts. Throws UsageError (tessarin/errors.h)
// for an unknown option, a missing value, or a value given to an option
// that takes none.
[[nodiscard]] CommandLine ParseCommandLine(std::span<const std::string> args);

}  // namespace tessarin::cli

#endif  // TESSARIN_CLI_COMMAND_LINE_H_
