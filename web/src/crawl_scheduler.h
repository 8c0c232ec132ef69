// The crawl's scheduler, behind Crawl (crawler.h): a queue of pages and
// sitemap files taken in order, requests started from its front as
// robots.txt and each host's delay allow, and the answers read back in the
// queue's order, so that the links found and the pages taken next never
// depend on which answer came first. The queue is crawler.cpp's, the
// requests and their answers crawl_requests.cpp's.
#ifndef TESSARIN_WEB_SRC_CRAWL_SCHEDULER_H_
#define TESSARIN_WEB_SRC_CRAWL_SCHEDULER_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "page_reading.h"
#include "tessarin/string_list.h"
#include "tessarin/web/crawler.h"
#include "tessarin/web/fetch.h"
#include "tessarin/web/robots.h"
#include "tessarin/web/sitemap.h"
#include "tessarin/web/url.h"

namespace tessarin::web::internal {

// Returns the URL of the robots.txt that rules `url`: that of its scheme,
// host and port.
[[nodiscard]] Url RobotsUrlOf(const Url& url);
// Returns the path of `url` with its query, as robots.txt rules match it.
[[nodiscard]] std::string PathAndQuery(const Url& url);
// The record of a page taken and refused before any request.
[[nodiscard]] PageRecord Refused(std::string url, unsigned depth, PageProblem problem,
                                 FetchFailure failure = FetchFailure::kNone,
                                 std::string detail = {});

// One crawl: made for a fetcher, options and progress that outlive it, and
// run once.
class Crawler {
 public:
  Crawler(Fetcher& fetcher, const CrawlOptions& options, CrawlProgress& progress);

  CrawlResult Run();

 private:
  using Clock = std::chrono::steady_clock;
  using milliseconds = std::chrono::milliseconds;

  // How many queued items, from the oldest not yet read back, may be fetched
  // at once: enough to keep the fetcher busy, few enough that the answers
  // held back for the queue's order stay small.
  static constexpr std::size_t kWindow = 64;
  // The longest the crawl waits without looking whether it was stopped.
  static constexpr milliseconds kPoll{100};
  // The longest the crawl waits while pages are being read for their links.
  static constexpr milliseconds kReadingPoll{1};
  // The most that pages waiting to be read, and the links of pages read and
  // waiting for an earlier page to be read back, may hold before only the
  // front of the queue is fetched.
  static constexpr std::size_t kMostHeldBytes = std::size_t{64} << 20;

  enum class Kind : std::uint8_t { kPage, kSitemap, kSiteSitemaps };

  // A page or sitemap file to take, or the sitemaps of a start URL's scheme,
  // host and port (its /sitemap.xml and its robots.txt's Sitemap lines).
  // Most are taken already: the URL is parsed again only for those that
  // are not.
  struct Candidate {
    Kind kind;
    std::string url;  // without fragment, as fetched
    unsigned depth = 0;
    bool check_robots = true;
  };

  // What an item holds from the time it is near enough the queue's front
  // to be fetched.
  struct Taken {
    Url url;  // what is fetched next, or was fetched last
    std::vector<PageRecord> records;
    std::optional<ReadLinks> links;  // of a page read for links
    std::size_t held_bytes = 0;      // counted in held_bytes_ for it
    std::optional<Sitemap> sitemap;  // of a sitemap file read
  };

  // A page or sitemap file taken. The queue may hold most of a site, so an
  // item waiting there is a few numbers: its URL is in seen_.
  struct Item {
    std::uint32_t url = 0;  // the number in seen_ of what is fetched next, or was last
    std::uint32_t depth = 0;
    Kind kind = Kind::kPage;
    std::uint8_t redirects = 0;
    bool fetching = false;  // a request, or the reading of its answer, under way
    bool done = false;
    std::unique_ptr<Taken> taken;  // made when it comes near the front
  };

  struct RobotsFile {
    Url url;  // what is fetched next, or was fetched last
    int redirects = 0;
    std::optional<Robots> robots;  // once known
    // Why its pages are refused: the rules, or the file's own failure.
    PageProblem refusal = PageProblem::kRobotsForbids;
    FetchFailure failure = FetchFailure::kNone;
    std::string detail;
  };

  struct Host {
    unsigned running = 0;
    Clock::time_point next_start{};
    milliseconds crawl_delay{0};
  };

  // What a request in flight is for: an item's sequence number, or the key
  // of a robots.txt.
  struct Request {
    std::uint64_t item = 0;
    std::string robots;
  };

  std::vector<Url> StartUrls();
  void TakeStartUrls();
  void ReadBackInOrder();
  bool Admit(Candidate& candidate);
  bool MayTake(const Candidate& candidate);
  void TakeSitemapsOf(const Robots& robots);
  void Take(const Candidate& candidate, Url url, std::uint32_t number,
            std::vector<PageRecord> records = {});
  // Returns what `item` holds near the front, making it the first time.
  Taken& TakenOf(Item& item);
  void Read(Item& item);
  void ReadPage(unsigned depth, const Taken& taken);
  void ReadSitemap(const Taken& taken);
  const Robots* RobotsFor(const Url& url);
  // The record of `url`, once its robots.txt is known, refused by it.
  [[nodiscard]] PageRecord RefusedByRobots(const Url& url, unsigned depth) const;
  void StartWhatMay(Clock::time_point now, std::optional<Clock::time_point>& wake);
  bool HostMayStart(const std::string& host, Clock::time_point now,
                    std::optional<Clock::time_point>& wake);
  // Starts fetching `url` for the item numbered `item`, or for the
  // robots.txt of key `robots` when that is not empty.
  void Start(const Url& url, std::uint64_t item, std::string robots);
  void Finished(Fetched& fetched);
  void FinishedRobots(const std::string& key, const Response& response);
  void FinishedItem(std::uint64_t number, Item& item, Response& response);
  // Takes back the pages the readers have read.
  void TakeWhatWasRead();
  // Ends `item` on the redirect of `response`, or takes the URL it leads to
  // as the item's next request.
  void Redirected(Item& item, const Response& response);
  [[nodiscard]] PageRecord RecordOf(const Url& url, RecordKind kind, unsigned depth,
                                    const Response& response) const;
  [[nodiscard]] milliseconds DelayOf(const std::string& host) const;
  void CountPageDone(const std::vector<PageRecord>& records);
  // Whether sitemaps may still give pages to take.
  [[nodiscard]] bool SitemapsWanted() const {
    return pages_taken_ < options_.max_pages && sitemap_pages_ < options_.max_pages;
  }
  [[nodiscard]] bool Ending() const {
    return progress_.Stopped() || result_.limit == CrawlLimit::kLinks;
  }

  Fetcher& fetcher_;
  const CrawlOptions& options_;
  CrawlProgress& progress_;
  CrawlResult result_;
  std::vector<Url> starts_;
  Site site_;
  PageReaders readers_;

  std::deque<Candidate> candidates_;       // to admit, in order
  std::deque<Item> items_;                 // taken and not read back, in order
  std::uint64_t first_item_ = 0;           // the sequence number of items_.front()
  StringSet seen_;   // URLs taken, without fragment
  StringSet links_;  // the external links found, numbered as in result_.links
  // What the items done and not read back hold; new requests wait while
  // it is above kMostHeldBytes.
  std::size_t held_bytes_ = 0;
  std::size_t pages_taken_ = 0;
  std::size_t sitemaps_taken_ = 0;
  std::size_t sitemap_pages_ = 0;  // pages that sitemaps named
  std::size_t pages_read_ = 0;
  CrawlCounts counts_;

  std::map<std::string, RobotsFile> robots_;  // by the key of their first URL
  std::deque<std::string> robots_to_fetch_;
  std::unordered_map<std::string, Host> hosts_;
  std::unordered_map<std::uint64_t, Request> requests_;
  std::uint64_t next_request_ = 1;
};

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_SRC_CRAWL_SCHEDULER_H_
