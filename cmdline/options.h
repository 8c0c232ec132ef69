// The command lines of the commands, read the way GNU tools read theirs:
// short options ("-w FILE", "-wFILE", "-qw FILE"), long options ("--white
// FILE", "--white=FILE", or any unambiguous prefix such as "--wh=FILE"),
// options and operands in any order, and "--" to end the options. A lone "-"
// is an operand. Each command lists its own options (tessarin-check's in
// cli/command_line.h, tessarin-collect's in collect/collect_command.cpp) and
// adds the crawl's (crawl_options.h).
#ifndef TESSARIN_CMDLINE_OPTIONS_H_
#define TESSARIN_CMDLINE_OPTIONS_H_

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin::cmdline {

// One option of a command.
struct OptionSpec {
  int id;           // the command's own name for it
  char short_name;  // '\0' when there is only a long name
  std::string_view long_name;
  bool takes_value;
};

// Takes an option that was given, with its value (empty for one that takes
// none).
using OptionApplier = std::function<void(const OptionSpec& option, std::string value)>;

// Reads `args` (the arguments without the program name) as described above,
// against `options`: calls `apply` for each option, in the order given, and
// returns the operands. Throws UsageError (tessarin/errors.h) for an unknown
// or ambiguous option, a missing value, or a value given to an option that
// takes none.
[[nodiscard]] std::vector<std::string> ParseOptions(std::span<const std::string> args,
                                                    std::span<const OptionSpec> options,
                                                    const OptionApplier& apply);

}  // namespace tessarin::cmdline

#endif  // TESSARIN_CMDLINE_OPTIONS_H_
