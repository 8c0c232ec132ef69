// tessarin-collect: the collection of a site's external links, run from the
// command line.
//
//   tessarin-collect [OPTIONS] URL...
//
// Crawls the site of the URLs (web/crawler.h) and saves its site list, one
// distinct external link a line, and, when asked, the table of the links'
// occurrences and that of the pages fetched. The results are saved together,
// as the batch command saves its own (tessarin/result_files.h), once the
// crawl has ended.
#ifndef TESSARIN_COLLECT_COLLECT_COMMAND_H_
#define TESSARIN_COLLECT_COLLECT_COMMAND_H_

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "crawl_options.h"
#include "crawl_status.h"
#include "tessarin/report.h"
#include "tessarin/web/crawler.h"
#include "tessarin/web/fetch.h"

namespace tessarin::collect {

// Exit statuses; a crawl that an interrupt stopped gives its status,
// cmdline::kInterruptedStatus (SIGINT, Ctrl+C) or cmdline::kTerminatedStatus
// (SIGTERM), with or without --partial.
inline constexpr int kCrawled = 0;    // the crawl ended
inline constexpr int kFailed = 2;     // bad command line, no start URL fetched, a result unsaved

// The command line, read and checked: the crawl's options (crawl_options.h;
// start_urls are the operands) and the collector's own.
struct CollectLine : cmdline::CrawlLine {
  std::optional<std::string> output_path;          // -o, --output; nothing or "-": standard output
  std::optional<std::string> links_path;           // --links
  ReportFormat links_format = ReportFormat::kCsv;  // --links-format, else by extension
  std::optional<std::string> pages_path;           // --pages
  ReportFormat pages_format = ReportFormat::kCsv;  // by extension
  bool quiet = false;                              // -q, --quiet
  bool help = false;                               // -h, --help
  bool version = false;                            // --version
};

// Returns the format a table saved to `path` takes by default: JSON Lines
// for a name ending in ".jsonl" or ".json" (in any case), CSV otherwise.
[[nodiscard]] ReportFormat FormatByExtension(std::string_view path);

// Reads `args` (the arguments without the program name), the way
// tessarin-check reads its own (cmdline/options.h). Throws UsageError for an unknown option, a
// missing or wrong value, or no URL (unless --help or --version is given).
[[nodiscard]] CollectLine ParseCollectLine(std::span<const std::string> args);

// Runs the command with `args`. `out` takes the results saved to "-" and
// the help and version texts; `err` the messages. `status` shows the
// progress and is what Ctrl+C stops. Returns the exit status.
int RunCollect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               cmdline::CrawlStatus& status);

}  // namespace tessarin::collect

#endif  // TESSARIN_COLLECT_COLLECT_COMMAND_H_
