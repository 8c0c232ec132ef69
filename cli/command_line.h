// The command line of tessarin-check, read the way GNU tools read theirs:
// short options ("-w FILE", "-wFILE", "-qw FILE"), long options ("--white
// FILE", "--white=FILE", or any unambiguous prefix such as "--wh=FILE"),
// options and operands in any order, and "--" to end the options. A lone "-"
// is an operand.
#ifndef TESSARIN_CLI_COMMAND_LINE_H_
#define TESSARIN_CLI_COMMAND_LINE_H_

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crawl_options.h"
#include "tessarin/errors.h"

namespace tessarin::cli {

struct CommandLine {
  std::vector<std::string> operands;
  std::optional<std::string> white_path;     // -w, --white
  std::optional<std::string> black_path;     // -b, --black
  std::optional<std::string> report_path;    // -r, --report
  std::optional<std::string> report_format;  // --report-format
  std::optional<std::string> csv_separator;  // --csv-separator
  std::optional<std::string> encoding;       // -e, --encoding
  std::optional<std::string> threads;        // -j, --threads
  bool quiet = false;                        // -q, --quiet
  bool help = false;                         // -h, --help
  bool version = false;                      // --version
  std::optional<std::string> crawl_url;        // --crawl
  std::optional<std::string> save_site_path;   // --save-site
  std::optional<std::string> site_links_path;  // --site-links
  CrawlLine crawling;  // the crawl's options (crawl_options.h); --jobs long only
};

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

// Reads `args` (the arguments without the program name). When an option is
// given twice, the last one counts. Throws UsageError (tessarin/errors.h)
// for an unknown option, a missing value, or a value given to an option
// that takes none.
[[nodiscard]] CommandLine ParseCommandLine(std::span<const std::string> args);

}  // namespace tessarin::cli

#endif  // TESSARIN_CLI_COMMAND_LINE_H_
