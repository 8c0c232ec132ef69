// The command line of tessarin-check, read as every command reads its own
// (cmdline/options.h): its own options and the crawl's.
#ifndef TESSARIN_CLI_COMMAND_LINE_H_
#define TESSARIN_CLI_COMMAND_LINE_H_

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "crawl_options.h"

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
  cmdline::CrawlLine crawling;  // the crawl's options (crawl_options.h); --jobs long only
};

// Reads `args` (the arguments without the program name). When an option is
// given twice, the last one counts. Throws UsageError (tessarin/errors.h)
// for an unknown option, a missing value, or a value given to an option
// that takes none.
[[nodiscard]] CommandLine ParseCommandLine(std::span<const std::string> args);

}  // namespace tessarin::cli

#endif  // TESSARIN_CLI_COMMAND_LINE_H_
