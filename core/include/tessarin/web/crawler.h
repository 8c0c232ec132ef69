// Crawl: collects the external links of one site, breadth first, through a
// Fetcher, which the platform provides; what is fetched, in which order,
// and what counts as a link are decided here, the same on every platform.
//
//   CrawlProgress progress;  // Stop() from Ctrl+C or the window
//   const CrawlResult result = Crawl(*fetcher, {.start_urls =
//   {"https://a.example/"}}, progress); for (const std::string& link :
//   result.links) ...
//
// The rules:
//   - The site: the hosts of the start URLs, each with and without "www.";
//     with `subdomains`, every subdomain of their registrable domains. http
//     and https of one host, on any port, are one site.
//   - An external link: the href of an <a> or <area> that resolves, against
//     the page's URL and its <base href>, to an http or https URL whose host
//     is not the site's. Links are compared, kept and reported without their
//     fragment: a fragment names a place in a page, not another page.
//   - Pages are taken breadth first, each URL (without its fragment) once,
//     and only http and https URLs of the site; a page is fetched when the
//     robots.txt of its scheme, host and port allows it (fetched before the
//     first page there; `ignore_robots` skips it). Only 2xx answers of type
//     text/html or application/xhtml+xml are read for links; a page whose
//     <meta name="robots"> says nofollow has its links collected but not
//     followed, while a rel="nofollow" on a link of the site is followed
//     (the page behind it belongs to the site all the same).
//   - A redirect within the site is followed, at most kMaxRedirects times;
//     one off the site, to a scheme other than http and https, back to a
//     URL of the page's own redirects (a loop) or past kMaxRedirects ends
//     the page, as an error. One to a URL that another page took already
//     ends it quietly: that page reads it.
//   - The site's sitemaps (/sitemap.xml of each start URL's scheme, host and
//     port, and the Sitemap lines of its robots.txt; indexes followed) seed
//     the crawl at depth 1, after the start pages. A sitemap file whose
//     bytes are gzip's (a .xml.gz) is inflated first.
//   - Results come in the order the pages were taken, whatever order the
//     answers arrive in: the same site gives the same result.
#ifndef TESSARIN_WEB_CRAWLER_H_
#define TESSARIN_WEB_CRAWLER_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tessarin/web/fetch.h"

namespace tessarin::web {

// The most redirects followed from one page.
inline constexpr int kMaxRedirects = 10;
// The longest Crawl-delay of a robots.txt that is honoured; a longer one
// counts as this.
inline constexpr std::chrono::milliseconds kMaxCrawlDelay{10'000};
// The most sitemap files read in one crawl (indexes and the files they name).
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
  // The product token that robots.txt's User-agent lines are matched with.
  std::string agent = "Tessarin";
};

// One <a> or <area> of a page that links outside the site, as
// LinkOccurrences hands it out: its texts view the store, and stay valid
// until the next Add.
struct LinkOccurrence {
  std::string_view page;       // the page's URL (after its redirects), without fragment
  std::size_t link = 0;        // the link resolved, without fragment: its index in the links
  std::u16string_view rel;     // rel's tokens, lower case, joined by spaces
  std::u16string_view anchor;  // the text (or an image's alt), as PageLink has it
  // Whether rel holds "nofollow" or the page's meta robots says nofollow.
  bool nofollow = false;
};

// Every occurrence of an external link, in the order found. A crawl of many
// pages finds millions, so each is kept in a few bytes: its page and rel as
// numbers in tables of the distinct ones, its anchor in shared blocks.
class LinkOccurrences {
 public:
  [[nodiscard]] std::size_t size() const { return records_.size(); }
  [[nodiscard]] bool empty() const { return records_.empty(); }
  [[nodiscard]] LinkOccurrence operator[](std::size_t i) const;

  // Adds an occurrence; pages come in runs (a page's links one after the
  // other), and only a page that differs from the last one's is stored anew.
  void Add(std::string_view page, std::size_t link, std::u16string_view rel,
           std::u16string_view anchor, bool nofollow);

 private:
  struct Record {
    std::uint32_t page;
    std::uint32_t link;
    std::uint32_t rel;
    std::uint32_t anchor_block;
    std::uint32_t anchor_start;
    std::uint32_t anchor_size : 31;
    std::uint32_t nofollow : 1;
  };
  // Anchors are laid end to end in blocks of at least this many units.
  static constexpr std::size_t kAnchorBlock = std::size_t{1} << 16;

  std::vector<Record> records_;
  std::vector<std::string> pages_;
  std::vector<std::u16string> rels_;
  std::unordered_map<std::u16string, std::uint32_t> rel_numbers_;
  std::vector<std::u16string> anchor_blocks_;
};

// One request made for a page, a robots.txt or a sitemap (each redirect is
// a request of its own).
struct PageRecord {
  std::string url;           // as fetched, without fragment
  int status = 0;            // the HTTP status; 0 when no answer came
  std::string content_type;  // as the answer gave it
  std::size_t bytes = 0;     // of the body, after decoding
  std::chrono::milliseconds time{0};
  unsigned depth = 0;  // of the page; 0 for robots.txt and sitemaps
  // Why the request failed or its answer was not used in full (a transport
  // error, a cut body, a redirect that ends the page); empty otherwise. An
  // HTTP error status is told by `status` alone.
  std::string error;
};

struct CrawlResult {
  // The distinct external links, in the order first found.
  std::vector<std::string> links;
  // Every occurrence of an external link, in the order found.
  LinkOccurrences occurrences;
  // The requests for pages, in the order the pages were taken.
  std::vector<PageRecord> pages;
  // The requests for robots.txt and sitemap files, in the order made.
  std::vector<PageRecord> site_files;
  // Whether the crawl was stopped before it ended (CrawlProgress::Stop).
  bool stopped = false;
  // The pages taken to fetch (at most max_pages), those not yet done when
  // it was stopped among them.
  std::size_t pages_taken = 0;
};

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
  virtual void Advanced(const CrawlCounts & /*counts*/) {}

  // Asks the crawl to end soon, with what it has found so far.
  void Stop() { stopped_.store(true); }
  [[nodiscard]] bool Stopped() const { return stopped_.load(); }

 private:
  std::atomic<bool> stopped_{false};
};

// Crawls the site of `options.start_urls` through `fetcher` until no page is
// left, max_pages are taken, or `progress` is stopped; returns what it found
// (with `stopped` set in the last case; requests still in flight are left
// to the fetcher). A start URL that does not parse as http or https, or
// that robots.txt disallows, is recorded as a page with an error.
[[nodiscard]] CrawlResult Crawl(Fetcher &fetcher, const CrawlOptions &options,
                                CrawlProgress &progress);

// Returns why no start URL could be fetched, naming the first, in the
// process's language (messages.h); nothing when one was. The start URLs and
// their redirects are the pages at depth 0.
[[nodiscard]] std::optional<std::string> StartFailure(const CrawlResult &result);

}  // namespace tessarin::web

#endif  // TESSARIN_WEB_CRAWLER_H_
