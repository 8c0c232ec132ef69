/*
 * Turns the crawl's command-line options into a CrawlLine and runs the crawl it describes.
 * AppendCrawlOptions supplies specs whose ids CrawlLine::Apply switches on, so an option needs an
 * entry in both. Apply stores each value as it comes; Finish then settles the request limits,
 * which depend on two options that may be given in either order. CrawlSite builds the fetcher,
 * crawls while interrupts are caught, and turns a stopped or failed crawl into an exception or a
 * message. CrawlSummary and LimitNotice put its result into words.
 */
#include "crawl_options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>

#include "options.h"
#include "tessarin/errors.h"
#include "tessarin/list_file.h"
#include "tessarin/messages.h"
#include "tessarin/version.h"
#include "tessarin/web/url.h"

namespace tessarin::cmdline {
namespace {

// Counts up from kFirstCrawlOptionId, so kSubdomains is 1000 and kHostJobs 1013. These share the
// int OptionSpec::id with the program's own options, whose ids must stay out of this range or
// Apply would take them for the crawl's.
enum class Id {
  kSubdomains = kFirstCrawlOptionId,
  kMaxPages,
  kDepth,
  kIgnoreRobots,
  kNoSitemaps,
  kJobs,
  kDelay,
  kTimeout,
  kInsecure,
  kCaFile,
  kUserAgent,
  kPartial,
  kMaxLinks,
  kHostJobs,
};

// A scoped enum does not convert to int by itself; unary plus does it for the table in
// AppendCrawlOptions.
constexpr int operator+(Id id) { return static_cast<int>(id); }

// The most requests at once that --jobs takes.
constexpr std::uint64_t kMostJobs = 256;
// The most at once to one host, unless --host-jobs says otherwise.
constexpr unsigned kJobsPerHost = 4;

// Returns `value` as a whole number from `least` to `most`; throws
// UsageError naming `option` otherwise.
std::uint64_t Count(std::string_view option, std::string_view value, std::uint64_t least,
                    std::uint64_t most) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // from_chars stops at the first character that is no digit and still reports success, so "12x"
  // is caught only by the check of `end`. A sign or a leading space fails at once, and a number
  // too large for 64 bits comes back as an error.
  if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
      number < least || number > most) {
    throw UsageError(Text(Message::kInvalidCount, {"--" + std::string(option), value,
                                                   std::to_string(least), std::to_string(most)}));
  }
  return number;
}

}  // namespace

void AppendCrawlOptions(std::vector<OptionSpec>& options, char jobs_short) {
  const OptionSpec crawl_options[] = {
      {+Id::kSubdomains, '\0', "subdomains", false},
      {+Id::kMaxPages, '\0', "max-pages", true},
      {+Id::kDepth, '\0', "depth", true},
      {+Id::kIgnoreRobots, '\0', "ignore-robots", false},
      {+Id::kNoSitemaps, '\0', "no-sitemaps", false},
      {+Id::kJobs, jobs_short, "jobs", true},
      {+Id::kDelay, '\0', "delay", true},
      {+Id::kTimeout, '\0', "timeout", true},
      {+Id::kInsecure, '\0', "insecure", false},
      {+Id::kCaFile, '\0', "ca-file", true},
      {+Id::kUserAgent, '\0', "user-agent", true},
      {+Id::kPartial, '\0', "partial", false},
      {+Id::kMaxLinks, '\0', "max-links", true},
      {+Id::kHostJobs, '\0', "host-jobs", true},
  };
  // The specs are copied out of the local array; their long names view string literals, so they
  // stay valid after the return.
  options.insert(options.end(), std::begin(crawl_options), std::end(crawl_options));
}

CrawlLine::CrawlLine() : host_jobs(kJobsPerHost) {
  fetch.user_agent = "Tessarin/" TESSARIN_VERSION;
  fetch.max_requests_per_host = kJobsPerHost;
}

bool CrawlLine::Apply(const OptionSpec& spec, const std::string& value) {
  // The 32-bit maximum keeps the casts to unsigned below from losing digits.
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
  // An id of the program's own matches no case and reaches the `return false` at the end, which
  // tells the caller to handle the option itself.
  switch (static_cast<Id>(spec.id)) {
    case Id::kSubdomains:
      crawl.subdomains = true;
      return true;
    case Id::kMaxPages:
      crawl.max_pages = Count(spec.long_name, value, 1, kMost);
      return true;
    case Id::kDepth:
      crawl.depth = static_cast<unsigned>(Count(spec.long_name, value, 0, kMost));
      return true;
    case Id::kIgnoreRobots:
      crawl.ignore_robots = true;
      return true;
    case Id::kNoSitemaps:
      crawl.sitemaps = false;
      return true;
    case Id::kJobs:
      fetch.max_requests = static_cast<unsigned>(Count(spec.long_name, value, 1, kMostJobs));
      jobs_given = true;
      return true;
    case Id::kDelay:
      crawl.delay = std::chrono::milliseconds(Count(spec.long_name, value, 0, kMost));
      return true;
    case Id::kTimeout:
      fetch.response_timeout = std::chrono::seconds(Count(spec.long_name, value, 1, kMost));
      return true;
    case Id::kInsecure:
      // Two flags: one goes to the fetcher, the other makes CrawlSite print the warning.
      fetch.insecure = insecure_warning = true;
      return true;
    case Id::kCaFile:
      // Empty, it would name the system's authorities: refused as the file
      // it does not name. The file itself is read by MakeFetcher.
      if (value.empty()) {
        throw MakeFileError(FileError::Kind::kOpen, PathFromArgument(value), ErrnoError(ENOENT));
      }
      fetch.ca_file = value;
      return true;
    case Id::kUserAgent:
      fetch.user_agent = value;
      return true;
    case Id::kPartial:
      partial = true;
      return true;
    case Id::kMaxLinks:
      crawl.max_links = Count(spec.long_name, value, 1, kMost);
      return true;
    case Id::kHostJobs:
      host_jobs = static_cast<unsigned>(Count(spec.long_name, value, 1, kMostJobs));
      return true;
  }
  return false;
}

void CrawlLine::Finish() {
  // The total is raised before the limit per host is cut to it. With --host-jobs 12 alone, the
  // default total of 8 becomes 12 and the host gets 12. With --jobs 2 alone, the total stays 2 and
  // the host's default of 4 drops to 2.
  if (!jobs_given) fetch.max_requests = std::max(fetch.max_requests, host_jobs);
  fetch.max_requests_per_host = std::min(fetch.max_requests, host_jobs);
}

std::string StartUrl(const std::string& text) {
  web::UrlFailure failure;
  const std::optional<web::Url> url = web::ParseHttpUrl(Utf16Text(text), &failure);
  if (!url) {
    throw UsageError(
        Text(Message::kInvalidStartUrl, {QuotedName(text, '\''), web::FailureText(failure)}));
  }
  return url->Href();
}

CrawlStoppedError::CrawlStoppedError(const std::string& message, int exit_status)
    : std::runtime_error(message), exit_status_(exit_status) {}

web::CrawlResult CrawlSite(const CrawlLine& line, CrawlStatus& status, std::ostream& err,
                           std::string_view program) {
  // Written before the fetcher is made, so it appears even when MakeFetcher throws over the
  // --ca-file.
  if (line.insecure_warning) err << program << ": " << Text(Message::kInsecureWarning) << '\n';
  const std::unique_ptr<web::Fetcher> fetcher = web::MakeFetcher(line.fetch);
  web::CrawlResult result;
  {
    // The block ends the interrupt handling as soon as the crawl returns or throws. An interrupt
    // after that, such as while the program saves its results, acts as it did before the crawl.
    const StopOnInterrupt stopping(status);
    result = web::Crawl(*fetcher, line.crawl, status);
  }
  // The progress line has to go before a message is written, or the message would run into it on
  // the same terminal.
  status.Clear();
  // Looked at before StartFailure, so a crawl that was stopped is reported as stopped even if no
  // start URL had been fetched by then.
  if (result.stopped) {
    const std::string stopped =
        Text(Message::kCrawlStopped,
             {std::to_string(status.Counts().pages_done), std::to_string(result.pages_taken)});
    if (!line.partial) throw CrawlStoppedError(stopped, status.StopStatus());
    err << program << ": " << stopped << '\n' << std::flush;
  } else if (const std::optional<std::string> failure = web::StartFailure(result)) {
    throw std::runtime_error(*failure);
  }
  return result;
}

std::string CrawlSummary(const web::CrawlResult& result) {
  const web::CrawlTally tally = web::TallyOf(result);
  return Text(Message::kCrawlSummary,
              {std::to_string(tally.pages), std::to_string(result.links.size()),
               std::to_string(tally.pages_failed), std::to_string(tally.site_files_failed)});
}

std::optional<std::string> LimitNotice(const CrawlLine& line, const web::CrawlResult& result) {
  switch (result.limit) {
    case web::CrawlLimit::kNone: break;
    case web::CrawlLimit::kPages:
      return Text(Message::kPageLimitNotice, {std::to_string(line.crawl.max_pages)});
    case web::CrawlLimit::kLinks:
      // Goes from the last page to the first, so the last one marked with the link limit is named.
      // The test comes before the decrement: the unsigned index never wraps inside the loop, and
      // an empty result makes no pass.
      for (std::size_t i = result.pages.size(); i-- > 0;) {
        const web::PageRecord record = result.pages[i];
        if (record.problem != web::PageProblem::kLinkLimit) continue;
        return Text(Message::kLinkLimitNotice,
                    {std::to_string(line.crawl.max_links), ShownText(record.url)});
      }
      break;
  }
  return std::nullopt;
}

}  // namespace tessarin::cmdline
