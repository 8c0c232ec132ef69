// The crawl that both programs run: tessarin-collect always, tessarin-check
// with --crawl. Its options are read by one code, added to each program's
// own (options.h):
//
//   std::vector<OptionSpec> options = {... the program's own ...};
//   AppendCrawlOptions(options, 'j');
//   CrawlLine crawling;
//   ParseOptions(args, options, [&](const OptionSpec& spec, std::string value) {
//     if (crawling.Apply(spec, value)) return;
//     ... the program's own ...
//   });
//   crawling.Finish();
//   ...
//   const web::CrawlResult result = CrawlSite(crawling, status, err, "tessarin-collect");
#ifndef TESSARIN_CMDLINE_CRAWL_OPTIONS_H_
#define TESSARIN_CMDLINE_CRAWL_OPTIONS_H_

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "crawl_status.h"
#include "tessarin/web/crawler.h"
#include "tessarin/web/fetch.h"

namespace tessarin::cmdline {

struct OptionSpec;  // options.h

// The ids of the crawl's options: from here up, above any program's own.
inline constexpr int kFirstCrawlOptionId = 1000;

// Appends the crawl's options to `options`, in the order the help lists
// them: --subdomains, --max-pages, --depth, --ignore-robots, --no-sitemaps,
// --jobs (with the short name `jobs_short`, '\0' for none), --delay,
// --timeout, --insecure, --ca-file, --user-agent, --partial, --max-links,
// --host-jobs.
void AppendCrawlOptions(std::vector<OptionSpec>& options, char jobs_short);

// A crawl as the command line asks for it.
struct CrawlLine {
  // The defaults: User-Agent "Tessarin/VERSION", 8 requests at once, 4 to
  // one host.
  CrawlLine();

  // Takes `spec` with `value` when it is one of the crawl's options, and
  // returns whether it was. Throws UsageError for a wrong value.
  bool Apply(const OptionSpec& spec, const std::string& value);
  // Settles what several options decide together: never more requests to
  // one host than at once in all; without --jobs, as many at once in all
  // as --host-jobs gives one host, when that is more than the default.
  // Call once all are applied.
  void Finish();

  web::CrawlOptions crawl;  // start_urls are the program's to set
  web::FetchOptions fetch;
  bool insecure_warning = false;  // --insecure
  bool partial = false;           // --partial
  unsigned host_jobs;             // --host-jobs: the most requests at once to one host
  bool jobs_given = false;        // --jobs
};

// Returns `text`, a start URL as a command line gives it (UTF-8), as the
// crawl takes it: its href, ASCII, the host in punycode
// ("http://пример.localhost/" gives "http://xn--e1afmkfd.localhost/").
// Throws UsageError, naming the URL and why, for any text that is not an
// absolute http or https URL.
[[nodiscard]] std::string StartUrl(const std::string& text);

// Thrown by CrawlSite when the crawl was stopped without --partial; what()
// is the message to show. Programs exit with exit_status() then.
class CrawlStoppedError : public std::runtime_error {
 public:
  CrawlStoppedError(const std::string& message, int exit_status);
  // Returns the stop's exit status (CrawlStatus::StopStatus).
  [[nodiscard]] int exit_status() const { return exit_status_; }

 private:
  int exit_status_;
};

// Crawls as `line` says, showing progress on `status` (Ctrl+C, or SIGINT and
// SIGTERM, stop it while it runs) and the --insecure warning on `err` after
// "PROGRAM: ". Returns the result, `stopped` set when it was stopped with
// --partial; "PROGRAM: the crawl was stopped: N pages of M taken" is on
// `err` then, and the program exits with status.StopStatus() once it has
// saved what was found. Throws CrawlStoppedError, with that message, when
// it was stopped without --partial, std::runtime_error with
// web::StartFailure's message when no start URL could be fetched, and
// FileError, before any request, when the --ca-file cannot be read or holds
// no certificate.
[[nodiscard]] web::CrawlResult CrawlSite(const CrawlLine& line, CrawlStatus& status,
                                         std::ostream& err, std::string_view program);

// Returns the summary of a crawl: "pages: N, links: L, pages failed: F,
// robots.txt and sitemaps failed: S", in the process's language.
[[nodiscard]] std::string CrawlSummary(const web::CrawlResult& result);

// Returns what tells that a limit of `line` ended the crawl of `result`
// (the pages of --max-pages were taken while the site had more; the links
// of --max-links were found, and on which page), in the process's
// language; nothing when none did.
[[nodiscard]] std::optional<std::string> LimitNotice(const CrawlLine& line,
                                                     const web::CrawlResult& result);

}  // namespace tessarin::cmdline

#endif  // TESSARIN_CMDLINE_CRAWL_OPTIONS_H_
