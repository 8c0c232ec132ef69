// Crawl: collects the external links of one site, breadth first, through a
// Fetcher, which the platform provides; what is fetched, in which order,
// and what counts as a link are decided here, the same on every platform.
//
//   CrawlProgress progress;  // Stop() from Ctrl+C or the window
//   const CrawlResult result =
//       Crawl(*fetcher, {.start_urls = {"https://a.example/"}}, progress);
//   for (std::string_view link : result.links) ...
//
// The rules:
//   - The site: the hosts of the start URLs, each with and without "www.";
//     with `subdomains`, every subdomain of their registrable domains. http
//     and https of one host, on any port, are one site, and a host written
//     with a final dot ("a.example.") is the host without it.
//   - An external link: the href of an <a> or <area>, or of an SVG <a>, that
//     resolves, against the page's URL and its <base href>, to an http or
//     https URL whose host is not the site's. Links are compared, kept and
//     reported without their fragment: a fragment names a place in a page,
//     not another page.
//   - What is reported is written without passwords and with hosts as
//     browsers show them (Url::Shown); what is fetched keeps its user and
//     password, which go to their host alone.
//   - Pages are taken breadth first, each URL (without its fragment) once,
//     and only http and https URLs of the site; a page is fetched when the
//     robots.txt of its scheme, host and port allows it (fetched before the
//     first page there; `ignore_robots` skips it). Only 2xx answers of type
//     text/html or application/xhtml+xml are read for links. A page that
//     robots.txt closes is taken all the same, and recorded with the
//     reason, unfetched. A page whose
//     <meta name="robots"> says nofollow has its links collected but not
//     followed, while a rel="nofollow" on a link of the site is followed
//     (the page behind it belongs to the site all the same).
//   - A redirect within the site is followed, at most kMaxRedirects times;
//     one off the site, to a scheme other than http and https, back to a
//     URL of the page's own redirects (a loop), past kMaxRedirects or
//     without a Location ends the page, as an error. One to a URL that
//     another page took already ends it quietly: that page reads it.
//   - The site's sitemaps (/sitemap.xml of each start URL's scheme, host and
//     port, and the Sitemap lines of its robots.txt; indexes followed) seed
//     the crawl at depth 1, after the start pages. A sitemap file whose
//     bytes are gzip's (a .xml.gz) is inflated first. At most
//     kMaxSitemapFiles are read, and none once the sitemaps have given
//     max_pages pages or max_pages are taken.
//   - The crawl ends when no page is left, when max_pages are taken and
//     read, or, at once, when max_links distinct links are found: the
//     page that found the last one says so.
//   - Results come in the order the pages were taken, whatever order the
//     answers arrive in: the same site gives the same result.
#ifndef TESSARIN_WEB_CRAWLER_H_
#define TESSARIN_WEB_CRAWLER_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tessarin/index_iterator.h"
#include "tessarin/messages.h"
#include "tessarin/string_list.h"
#include "tessarin/web/fetch.h"
#include "tessarin/web/link_occurrences.h"

namespace tessarin::web {

// The most redirects followed from one page.
inline constexpr int kMaxRedirects = 10;
// The longest Crawl-delay of a robots.txt that is honoured; a longer one
// counts as this.
inline constexpr std::chrono::milliseconds kMaxCrawlDelay{10'000};
// The most sitemap files read in one crawl (indexes and the files they
// name).
inline constexpr std::size_t kMaxSitemapFiles = 1000;
// The most of a gzipped sitemap file (one served as it is, without a
// Content-Encoding) read once inflated: as much as of any body.
inline constexpr std::size_t kMaxSitemapInflatedBytes = std::size_t{10} << 20;

struct CrawlOptions {
  // Where the crawl starts: absolute http or https URLs. Their hosts make
  // the site.
  std::vector<std::string> start_urls;
  // Whether every subdomain of the start hosts' registrable domains belongs
  // to the site.
  bool subdomains = false;
  // The most pages taken to fetch: the start URLs, those of the sitemaps and
  // those of links. The redirects of a page belong to it; robots.txt and
  // sitemap files do not count.
  std::size_t max_pages = 10'000;
  // The most links followed from a start page to reach a page (0: the start
  // pages only); none for no limit. Sitemaps' pages are at depth 1.
  std::optional<unsigned> depth;
  // Whether robots.txt is neither fetched nor obeyed.
  bool ignore_robots = false;
  // Whether the site's sitemaps seed the crawl.
  bool sitemaps = true;
  // The least time between the end of one request to a host and the start
  // of the next; a robots.txt Crawl-delay (at most kMaxCrawlDelay) that is
  // longer applies instead. When neither is above zero, requests to a host
  // overlap as the fetcher allows.
  std::chrono::milliseconds delay{0};
  // The most distinct external links kept; the crawl ends once it has
  // found them.
  std::size_t max_links = 1'000'000;
  // Whether every occurrence of an external link is kept (CrawlResult's
  // occurrences): 16 bytes each, for callers that tell where links were.
  bool keep_occurrences = true;
  // The product token that robots.txt's User-agent lines are matched with.
  std::string agent = "Tessarin";
};

// What a request was made for.
enum class RecordKind : std::uint8_t { kPage, kRobots, kSitemap };

// Why a request failed, or its answer was not used in full; the words are
// ProblemText's.
enum class PageProblem : std::uint8_t {
  kNone,
  kFetch,                // the transport failed: `failure` says how, `detail` in its words
  kBodyCut,              // the body was longer than the fetcher keeps; detail: the bytes kept
  kNotCrawlable,         // a start URL that is not an http or https URL
  kRobotsForbids,        // robots.txt disallows the page
  kRobotsNotFetched,     // robots.txt could not be had: `failure` and `detail` tell why
  kRobotsStatus,         // robots.txt answered a server error; detail: the status
  kRedirectNotHttp,      // detail: the Location, as sent
  kRedirectOffSite,      // detail: the URL redirected to
  kRedirectLoop,         // back to a URL of the page's own redirects
  kTooManyRedirects,     // past kMaxRedirects
  kRedirectWithoutLocation,
  kSitemapNotInflated,   // detail: what is wrong with the gzip data
  kSitemapCut,           // detail: the bytes inflated
  kLinkLimit,            // the page's links reached CrawlOptions::max_links; detail: the limit
};

// One request made for a page, a robots.txt or a sitemap (each redirect is
// a request of its own), or a page taken and refused before any request (a
// start URL that is not one, a page that robots.txt closes).
struct PageRecord {
  // As fetched, without fragment and password, its host as browsers show
  // it (Url::Shown).
  std::string url;
  RecordKind kind = RecordKind::kPage;
  int status = 0;            // the HTTP status; 0 when no answer came
  std::string content_type;  // as the answer gave it
  std::size_t bytes = 0;     // of the body, after decoding
  std::chrono::milliseconds time{0};
  unsigned depth = 0;     // of the page; 0 for robots.txt and sitemaps
  unsigned redirect = 0;  // 0 for a page's first request, N for its Nth redirect
  // Why the request failed or its answer was not used in full. An HTTP
  // error status is told by `status` alone.
  PageProblem problem = PageProblem::kNone;
  FetchFailure failure = FetchFailure::kNone;  // with kFetch and kRobotsNotFetched
  std::string detail;  // as the problem says; from the network, so never shown unescaped

  // Whether the request failed: a problem (but the link limit, which ends
  // the crawl on a page read in full), no answer, or an HTTP status of 400
  // or more.
  [[nodiscard]] bool Failed() const {
    return (problem != PageProblem::kNone && problem != PageProblem::kLinkLimit) ||
           status == 0 || status >= 400;
  }
};

// Returns why `record`'s request failed, in `language` (messages.h); the
// empty string when nothing did. The detail is as it came (ShownText makes
// it safe for a terminal or a message box).
[[nodiscard]] std::string ProblemText(const PageRecord& record, Language language);

// A crawl's records, in the order added. A crawl of a million pages makes a
// million, so each is kept in some 32 bytes and its URL's characters;
// records go in and come out as PageRecord values.
class PageTable {
 public:
  using Iterator = IndexIterator<PageTable, PageRecord>;
  using iterator = Iterator;
  using const_iterator = Iterator;
  using value_type = PageRecord;

  [[nodiscard]] std::size_t size() const { return rows_.size(); }
  [[nodiscard]] bool empty() const { return rows_.empty(); }
  [[nodiscard]] Iterator begin() const { return {this, 0}; }
  [[nodiscard]] Iterator end() const { return {this, size()}; }
  // Returns record `i`, below size().
  [[nodiscard]] PageRecord operator[](std::size_t i) const;
  // Returns the URL of record `i`, a view of the table.
  [[nodiscard]] std::string_view UrlOf(std::size_t i) const { return urls_[rows_[i].url]; }

  // Appends `record`. Its byte count and time are kept up to 4 GiB and 49
  // days.
  void Add(const PageRecord& record);
  // Gives record `i` the problem `problem` with `detail`.
  void SetProblem(std::size_t i, PageProblem problem, std::string_view detail);

 private:
  static constexpr std::uint32_t kNoDetail = 0xFFFFFFFF;
  struct Row {
    std::uint32_t url;
    std::uint32_t content_type;
    std::uint32_t detail;
    std::uint32_t bytes;
    std::uint32_t time;  // ms
    std::uint32_t depth;
    std::int16_t status;
    RecordKind kind;
    PageProblem problem;
    FetchFailure failure;
    std::uint8_t redirect;
  };

  std::deque<Row> rows_;  // deque: no copy of them all as they grow
  StringList urls_;
  StringSet content_types_;
  StringList details_;
};

// Why a crawl ended before its pages ran out.
enum class CrawlLimit : std::uint8_t {
  kNone,
  kPages,  // max_pages were taken while more were left
  kLinks,  // max_links distinct links were found
};

struct CrawlResult {
  // The distinct external links, in the order first found, each as
  // Url::Shown writes it.
  StringList links;
  // Every occurrence of an external link, in the order found.
  LinkOccurrences occurrences;
  // The requests: for pages in the order the pages were taken; for
  // robots.txt files as they were answered, which is before any page they
  // rule; for sitemaps in the order they were read.
  PageTable pages;
  // The pages taken: those with records and those queued or under way
  // when the crawl ended.
  std::size_t pages_taken = 0;
  // Whether the crawl was stopped before it ended (CrawlProgress::Stop).
  bool stopped = false;
  // Which limit ended it, if one did.
  CrawlLimit limit = CrawlLimit::kNone;
};

// The outcome of a crawl's requests, as a summary counts it.
struct CrawlTally {
  std::size_t pages = 0;              // pages with records (their redirects count once)
  std::size_t pages_failed = 0;       // of them, those whose last request failed
  std::size_t site_files = 0;         // robots.txt and sitemap requests
  std::size_t site_files_failed = 0;  // of them, those that failed
};
[[nodiscard]] CrawlTally TallyOf(const CrawlResult& result);

// How far a crawl is, at the moment.
struct CrawlCounts {
  std::size_t pages_done = 0;    // pages whose requests have all ended
  std::size_t pages_queued = 0;  // pages taken and not done yet
  std::size_t links = 0;         // distinct external links
  std::size_t errors = 0;        // page requests with an error or a status of 400 or more
};

// What a crawl reports as it goes, and how it is stopped. The crawl calls
// the callbacks on its own thread; Stop may be called from any thread or a
// signal handler.
class CrawlProgress {
 public:
  virtual ~CrawlProgress() = default;

  // Called after each page is done.
  virtual void Advanced(const CrawlCounts& /*counts*/) {}

  // Asks the crawl to end soon, with what it has found so far.
  void Stop() { stopped_.store(true); }
  [[nodiscard]] bool Stopped() const { return stopped_.load(); }

 private:
  std::atomic<bool> stopped_{false};
};

// Crawls the site of `options.start_urls` (UTF-8) through `fetcher` until no
// page is left, a limit is reached, or `progress` is stopped; returns what
// it found (with `stopped` set in the last case; requests still in flight
// are left to the fetcher). A start URL that does not parse as http or
// https, or that robots.txt disallows, is recorded as a page with its
// problem.
[[nodiscard]] CrawlResult Crawl(Fetcher& fetcher, const CrawlOptions& options,
                                CrawlProgress& progress);

// Returns why no start URL could be fetched, for the user, in `language`:
// the first start URL, what its last request met (its problem, or its HTTP
// status) and, where there is one, what to do; nothing when a start URL
// was fetched: a 2xx answer with a body, or without one and whole. The
// start URLs and their redirects are the pages at depth 0.
// Texts from the network in it are escaped (ShownText).
[[nodiscard]] std::optional<std::string> StartFailure(const CrawlResult& result,
                                                      Language language = CurrentLanguage());

}  // namespace tessarin::web

#endif  // TESSARIN_WEB_CRAWLER_H_
