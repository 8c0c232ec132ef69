// The crawl: a queue of pages and sitemap files taken in order, requests
// started from its front as robots.txt and each host's delay allow, and the
// answers read back in the queue's order, so that the links found and the
// pages taken next never depend on which answer came first.
#include "tessarin/web/crawler.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "gunzip.h"
#include "page_reading.h"
#include "parallel.h"
#include "tessarin/web/robots.h"
#include "tessarin/web/sitemap.h"
#include "tessarin/web/url.h"
#include "text_services.h"

namespace tessarin::web {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using internal::ReadLinks;
using internal::Utf16;

// How many queued items, from the oldest not yet read back, may be fetched
// at once: enough to keep the fetcher busy, few enough that the answers
// held back for the queue's order stay small.
constexpr std::size_t kWindow = 64;
// The longest the crawl waits without looking whether it was stopped.
constexpr milliseconds kPoll{100};
// The longest the crawl waits while pages are being read for their links.
constexpr milliseconds kReadingPoll{1};
// The most that pages waiting to be read, and the links of pages read and
// waiting for an earlier page to be read back, may hold before only the
// front of the queue is fetched.
constexpr std::size_t kMostHeldBytes = std::size_t{64} << 20;
// The most threads that read pages for their links beside the crawl's own.
constexpr unsigned kMostReaders = 2;

// The readers for this machine: one fewer than the cores the process may
// run on (none on one core: the crawl's thread reads), at most kMostReaders.
unsigned ReadersToUse() {
  const unsigned cores = ::tessarin::internal::ThreadsToUse(0);
  return std::min(cores > 1 ? cores - 1 : 0u, kMostReaders);
}

// Returns the URL of the robots.txt that rules `url`: that of its scheme,
// host and port.
Url RobotsUrlOf(const Url& url) {
  Url robots;
  robots.scheme = url.scheme;
  robots.host = url.host;
  robots.port = url.port;
  robots.path = "/robots.txt";
  return robots;
}

std::string PathAndQuery(const Url& url) {
  return url.query ? url.path + "?" + *url.query : url.path;
}

// The record of a page taken and refused before any request.
PageRecord Refused(std::string url, unsigned depth, PageProblem problem,
                   FetchFailure failure = FetchFailure::kNone, std::string detail = {}) {
  PageRecord record;
  record.url = std::move(url);
  record.depth = depth;
  record.problem = problem;
  record.failure = failure;
  record.detail = std::move(detail);
  return record;
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Returns the locs of a sitemap file, inflated first when it is gzipped (a
// .xml.gz the server sent as it is), at most kMaxSitemapInflatedBytes of it;
// a cut or a fault of the gzip data is told in `record`.
Sitemap ReadSitemapFile(std::string_view body, PageRecord& record) {
  if (!LooksGzipped(body)) return ParseSitemap(body);
  const internal::Inflated xml = internal::Gunzip(body, kMaxSitemapInflatedBytes);
  if (!xml.error.empty()) {
    record.problem = PageProblem::kSitemapNotInflated;
    record.detail = xml.error;
  } else if (xml.cut) {
    record.problem = PageProblem::kSitemapCut;
    record.detail = std::to_string(xml.bytes.size());
  }
  return ParseSitemap(xml.bytes);
}

class Crawler {
 public:
  Crawler(Fetcher& fetcher, const CrawlOptions& options, CrawlProgress& progress)
      : fetcher_(fetcher),
        options_(options),
        progress_(progress),
        site_(StartUrls(), options.subdomains),
        readers_(site_, ReadersToUse()) {}

  CrawlResult Run();

 private:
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
  internal::Site site_;
  internal::PageReaders readers_;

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

std::vector<Url> Crawler::StartUrls() {
  for (const std::string& text : options_.start_urls) {
    std::optional<Url> url = ParseUrl(Utf16(text));
    if (url && IsCrawlable(*url)) {
      url->fragment.reset();
      starts_.push_back(*std::move(url));
    } else {
      result_.pages.Add(Refused(url ? url->Shown() : text, 0, PageProblem::kNotCrawlable));
    }
  }
  return starts_;
}

void Crawler::TakeStartUrls() {
  // Those refused already, in the records.
  for (const PageRecord& refused : result_.pages) {
    ++pages_taken_;
    ++pages_read_;
    CountPageDone({refused});
  }
  for (Url& start : starts_) {
    (void)site_.Takes(start);  // its own host: the final dot goes
    candidates_.push_back({Kind::kPage, start.HrefWithoutFragment(), 0, true});
  }
  if (!options_.sitemaps || options_.depth == 0u) return;
  std::unordered_set<std::string> origins;
  for (const Url& start : starts_) {
    Url sitemap = RobotsUrlOf(start);
    sitemap.path = "/sitemap.xml";
    if (origins.insert(sitemap.Href()).second) {
      candidates_.push_back({Kind::kSiteSitemaps, sitemap.Href(), 0, true});
    }
  }
}

CrawlResult Crawler::Run() {
  TakeStartUrls();
  for (;;) {
    TakeWhatWasRead();
    ReadBackInOrder();
    if (progress_.Stopped()) result_.stopped = true;
    if (Ending()) break;
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> wake;
    StartWhatMay(now, wake);
    // While pages are read, their links are looked for often.
    const milliseconds poll = readers_.Pending() > 0 ? kReadingPoll : kPoll;
    if (requests_.empty()) {
      // Nothing in flight: what was settled without a request is read
      // next; the rest waits for the readers or a host's delay, or is done.
      if (!items_.empty() && items_.front().done) continue;
      if (!wake && readers_.Pending() == 0) break;
      std::this_thread::sleep_for(wake ? std::min<Clock::duration>(*wake - now, poll) : poll);
      continue;
    }
    milliseconds timeout = poll;
    if (wake) {
      timeout = std::clamp(std::chrono::ceil<milliseconds>(*wake - now), milliseconds(0), poll);
    }
    for (Fetched& fetched : fetcher_.Wait(timeout)) Finished(fetched);
  }
  result_.pages_taken = pages_taken_;
  result_.links = links_.TakeStrings();
  return std::move(result_);
}

// Admits the candidates and reads back the items that are done, in order,
// until a candidate waits for its robots.txt or the oldest item for its
// answer.
void Crawler::ReadBackInOrder() {
  while (!Ending()) {
    if (!candidates_.empty()) {
      Candidate candidate = std::move(candidates_.front());
      candidates_.pop_front();
      if (!Admit(candidate)) {
        candidates_.push_front(std::move(candidate));
        return;
      }
    } else if (!items_.empty() && items_.front().done) {
      Read(items_.front());
      items_.pop_front();
      ++first_item_;
    } else {
      return;
    }
  }
}

// Whether `candidate` is within the crawl's limits; a page beyond
// max_pages marks the crawl as ended by that limit.
bool Crawler::MayTake(const Candidate& candidate) {
  if (candidate.kind != Kind::kPage) return sitemaps_taken_ < kMaxSitemapFiles && SitemapsWanted();
  if (options_.depth && candidate.depth >* options_.depth) return false;
  if (pages_taken_ < options_.max_pages) return true;
  if (result_.limit == CrawlLimit::kNone) result_.limit = CrawlLimit::kPages;
  return false;
}

// Takes `candidate`, the first of candidates_ (taken off them), into the
// queue, or drops it; returns false while its robots.txt is not known yet.
bool Crawler::Admit(Candidate& candidate) {
  if (seen_.Contains(candidate.url) || !MayTake(candidate)) return true;
  std::optional<Url> url = ParseUrl(Utf16(candidate.url));
  if (!url) return true;  // made by Href, so never
  if (candidate.check_robots && !options_.ignore_robots) {
    const Robots* robots = RobotsFor(*url);
    if (robots == nullptr) return false;
    if (candidate.kind == Kind::kSiteSitemaps) TakeSitemapsOf(*robots);
    if (!robots->Allowed(PathAndQuery(*url))) {
      const auto number = static_cast<std::uint32_t>(seen_.Insert(candidate.url).first);
      // A page it closes is taken, and recorded unfetched; a sitemap is not.
      if (candidate.kind == Kind::kPage) {
        PageRecord refused = RefusedByRobots(*url, candidate.depth);
        Take(candidate, *std::move(url), number, {std::move(refused)});
      }
      return true;
    }
  }
  Take(candidate, *std::move(url), static_cast<std::uint32_t>(seen_.Insert(candidate.url).first));
  return true;
}

// The Sitemap lines of robots.txt go after /sitemap.xml, on the site.
void Crawler::TakeSitemapsOf(const Robots& robots) {
  std::vector<Candidate> declared;
  for (const std::string& text : robots.Sitemaps()) {
    std::optional<Url> url = ParseUrl(Utf16(text));
    if (url && IsCrawlable(*url) && site_.Takes(*url)) {
      declared.push_back({Kind::kSitemap, url->HrefWithoutFragment(), 0, false});
    }
  }
  candidates_.insert(candidates_.begin(), declared.begin(), declared.end());
}

// Queues `candidate`, at `url`, number `number` in seen_, as an item; one
// with `records` is done already.
void Crawler::Take(const Candidate& candidate, Url url, std::uint32_t number,
                   std::vector<PageRecord> records) {
  const bool page = candidate.kind == Kind::kPage;
  ++(page ? pages_taken_ : sitemaps_taken_);
  Item& item = items_.emplace_back();
  item.kind = page ? Kind::kPage : Kind::kSitemap;
  item.url = number;
  item.depth = candidate.depth;
  // Near the front of the queue it is parsed again; done already, it never
  // will be.
  if (!records.empty()) {
    item.done = true;
    item.taken = std::make_unique<Taken>();
    item.taken->url = std::move(url);
    item.taken->records = std::move(records);
  }
}

Crawler::Taken& Crawler::TakenOf(Item& item) {
  if (!item.taken) {
    item.taken = std::make_unique<Taken>();
    // Parsed before it was taken, so it parses again.
    item.taken->url = *ParseUrl(Utf16(seen_.Strings()[item.url]));
  }
  return *item.taken;
}

// Returns the rules of the robots.txt for `url`, or nullptr while it is not
// known yet (asking for it then).
const Robots* Crawler::RobotsFor(const Url& url) {
  Url robots_url = RobotsUrlOf(url);
  std::string key = robots_url.Href();
  auto [file, inserted] = robots_.try_emplace(std::move(key));
  if (inserted) {
    file->second.url = std::move(robots_url);
    robots_to_fetch_.push_back(file->first);
  }
  return file->second.robots ? &*file->second.robots : nullptr;
}

PageRecord Crawler::RefusedByRobots(const Url& url, unsigned depth) const {
  const RobotsFile& file = robots_.at(RobotsUrlOf(url).Href());
  return Refused(url.Shown(), depth, file.refusal, file.failure, file.detail);
}

void Crawler::Read(Item& item) {
  if (!item.taken) return;  // a sitemap no longer wanted
  const Taken& taken = *item.taken;
  for (const PageRecord& record : taken.records) result_.pages.Add(record);
  held_bytes_ -= taken.held_bytes;
  if (item.kind == Kind::kSitemap) {
    ReadSitemap(taken);
    return;
  }
  ReadPage(item.depth, taken);
  ++pages_read_;
  CountPageDone(taken.records);
}

void Crawler::CountPageDone(const std::vector<PageRecord>& records) {
  ++counts_.pages_done;
  counts_.errors += static_cast<std::size_t>(std::ranges::count_if(
      records, [](const PageRecord& record) { return record.Failed(); }));
  counts_.pages_queued = pages_taken_ - std::min(pages_taken_, pages_read_);
  counts_.links = links_.size();
  progress_.Advanced(counts_);
}

void Crawler::ReadPage(unsigned depth, const Taken& taken) {
  if (!taken.links) return;
  const ReadLinks& links = *taken.links;
  for (const std::string_view url : links.pages) {
    // Most links lead to pages taken already, which stay taken.
    if (!seen_.Contains(url)) candidates_.push_back({Kind::kPage, std::string(url), depth + 1, true});
  }
  const std::string page = taken.url.Shown();
  for (std::size_t i = 0; i < links.external.size(); ++i) {
    const std::string_view link = links.external[i];
    std::optional<std::size_t> number = links_.Find(link);
    if (!number) {
      if (links_.size() >= options_.max_links) {
        // The crawl ends here: this page's record says why.
        result_.limit = CrawlLimit::kLinks;
        result_.pages.SetProblem(result_.pages.size() - 1, PageProblem::kLinkLimit,
                                 std::to_string(options_.max_links));
        return;
      }
      number = links_.Insert(link).first;
    }
    if (options_.keep_occurrences) {
      result_.occurrences.Add(page, *number, links.rels[i], links.anchors[i], links.nofollow[i]);
    }
  }
}

void Crawler::ReadSitemap(const Taken& taken) {
  if (!taken.sitemap) return;
  for (const std::string& loc : taken.sitemap->locs) {
    std::optional<Url> url = ParseUrl(Utf16(loc));
    if (!url || !IsCrawlable(*url) || !site_.Takes(*url)) continue;
    if (taken.sitemap->index) {
      candidates_.push_back({Kind::kSitemap, url->HrefWithoutFragment(), 0, false});
    } else if (sitemap_pages_ < options_.max_pages) {
      ++sitemap_pages_;
      candidates_.push_back({Kind::kPage, url->HrefWithoutFragment(), 1, true});
    }
  }
}

milliseconds Crawler::DelayOf(const std::string& host) const {
  const auto found = hosts_.find(host);
  return std::max(options_.delay,
                  found == hosts_.end() ? milliseconds(0) : found->second.crawl_delay);
}

bool Crawler::HostMayStart(const std::string& host, Clock::time_point now,
                           std::optional<Clock::time_point>& wake) {
  if (DelayOf(host) <= milliseconds(0)) return true;
  const Host& state = hosts_[host];
  if (state.running > 0) return false;  // its end sets the next start
  if (now >= state.next_start) return true;
  wake = wake ? std::min(*wake, state.next_start) : state.next_start;
  return false;
}

void Crawler::StartWhatMay(Clock::time_point now, std::optional<Clock::time_point>& wake) {
  const std::size_t window = std::min(items_.size(), kWindow);
  bool sitemap_before = false;  // an earlier sitemap is not read yet
  for (std::size_t k = 0; k < window; ++k) {
    Item& item = items_[k];
    if (item.kind == Kind::kSitemap) {
      // One at a time, each only while sitemaps are wanted: what one gives
      // decides whether the next is read.
      if (std::exchange(sitemap_before, true) || item.fetching || item.done) continue;
      if (!SitemapsWanted()) {
        item.done = true;
        continue;
      }
    }
    if (item.fetching || item.done) continue;
    // Answers wait for those before them: while they hold much, only the
    // front one may start.
    if (k > 0 && held_bytes_ > kMostHeldBytes) break;
    Taken& taken = TakenOf(item);
    if (!options_.ignore_robots && item.redirects > 0) {  // admitted ones were checked
      const Robots* robots = RobotsFor(taken.url);
      if (robots == nullptr) continue;
      if (!robots->Allowed(PathAndQuery(taken.url))) {
        taken.records.push_back(RefusedByRobots(taken.url, item.depth));
        taken.records.back().redirect = item.redirects;
        item.done = true;
        continue;
      }
    }
    if (!HostMayStart(taken.url.host, now, wake)) continue;
    item.fetching = true;
    Start(taken.url, first_item_ + k, {});
  }
  // After the items, which may have asked for some.
  for (auto key = robots_to_fetch_.begin(); key != robots_to_fetch_.end();) {
    const Url& url = robots_.at(*key).url;
    if (!HostMayStart(url.host, now, wake)) {
      ++key;
      continue;
    }
    Start(url, 0, *key);
    key = robots_to_fetch_.erase(key);
  }
}

void Crawler::Start(const Url& url, std::uint64_t item, std::string robots) {
  ++hosts_[url.host].running;
  const std::uint64_t id = next_request_++;
  requests_.emplace(id, Request{item, std::move(robots)});
  fetcher_.Start(id, url.HrefWithoutFragment());
}

void Crawler::Finished(Fetched& fetched) {
  const auto found = requests_.find(fetched.id);
  if (found == requests_.end()) return;  // not one of ours
  const Request request = std::move(found->second);
  requests_.erase(found);
  if (request.robots.empty()) {
    Item& item = items_[request.item - first_item_];
    const std::string& host_name = item.taken->url.host;
    Host& host = hosts_[host_name];
    --host.running;
    host.next_start = Clock::now() + DelayOf(host_name);
    FinishedItem(request.item, item, fetched.response);
  } else {
    RobotsFile& file = robots_.at(request.robots);
    Host& host = hosts_[file.url.host];
    --host.running;
    host.next_start = Clock::now() + DelayOf(file.url.host);
    FinishedRobots(request.robots, fetched.response);
  }
}

void Crawler::FinishedRobots(const std::string& key, const Response& response) {
  RobotsFile& file = robots_.at(key);
  PageRecord record = RecordOf(file.url, RecordKind::kRobots, 0, response);
  record.redirect = static_cast<unsigned>(file.redirects);
  result_.pages.Add(record);
  if (IsRedirect(response.status) && file.redirects < Robots::kMaxRedirects) {
    // RFC 9309 follows the redirects of robots.txt wherever they lead.
    std::optional<Url> target =
        ParseUrl(::tessarin::internal::DecodeUtf8(response.location), &file.url);
    if (target && IsCrawlable(*target)) {
      target->fragment.reset();
      file.url = *std::move(target);
      ++file.redirects;
      robots_to_fetch_.push_back(key);
      return;
    }
  }
  const bool answered = response.status >= 200 && response.status < 300;
  if (response.status == 0) {
    file.refusal = PageProblem::kRobotsNotFetched;
    file.failure = response.failure;
    file.detail = response.error;
  } else if (response.status >= 500) {
    file.refusal = PageProblem::kRobotsStatus;
    file.detail = std::to_string(response.status);
  }
  file.robots =
      answered ? Robots::Parse(response.body, options_.agent) : Robots::ForStatus(response.status);
  if (const std::optional<double> seconds = file.robots->CrawlDelay()) {
    const auto delay = std::min(
        milliseconds(static_cast<std::int64_t>(std::min(*seconds, 1e6) * 1000)), kMaxCrawlDelay);
    // The delay rules the host the robots.txt was asked of.
    Host& host = hosts_[robots_.at(key).url.host];
    host.crawl_delay = std::max(host.crawl_delay, delay);
  }
}

void Crawler::FinishedItem(std::uint64_t number, Item& item, Response& response) {
  item.fetching = false;
  Taken& taken = *item.taken;
  const RecordKind kind = item.kind == Kind::kPage ? RecordKind::kPage : RecordKind::kSitemap;
  PageRecord& record =
      taken.records.emplace_back(RecordOf(taken.url, kind, item.depth, response));
  record.redirect = item.redirects;
  if (IsRedirect(response.status)) {
    Redirected(item, response);
    return;
  }
  item.done = true;
  if (response.status < 200 || response.status >= 300) return;
  if (item.kind == Kind::kSitemap) {
    taken.sitemap = ReadSitemapFile(response.body, record);
    return;
  }
  // Read for its links beside this thread; done once it is read, and not
  // fetched again meanwhile.
  item.done = false;
  item.fetching = true;
  taken.held_bytes = response.body.size();
  held_bytes_ += taken.held_bytes;
  readers_.Read(number, std::move(response.body), response.content_type, taken.url);
}

void Crawler::TakeWhatWasRead() {
  if (readers_.Pending() == 0) return;
  for (auto &[number, links] : readers_.TakeRead()) {
    Item& item = items_[number - first_item_];
    Taken& taken = *item.taken;
    held_bytes_ -= taken.held_bytes;
    taken.held_bytes = links ? links->bytes : 0;
    held_bytes_ += taken.held_bytes;
    taken.links = std::move(links);
    item.fetching = false;
    item.done = true;
  }
}

void Crawler::Redirected(Item& item, const Response& response) {
  Taken& taken = *item.taken;
  PageRecord& record = taken.records.back();
  item.done = true;
  if (response.location.empty()) {
    record.problem = PageProblem::kRedirectWithoutLocation;
    return;
  }
  std::optional<Url> target =
      ParseUrl(::tessarin::internal::DecodeUtf8(response.location), &taken.url);
  if (!target || !IsCrawlable(*target)) {
    record.problem = PageProblem::kRedirectNotHttp;
    record.detail = response.location;
    return;
  }
  target->fragment.reset();
  if (!site_.Takes(*target)) {
    record.problem = PageProblem::kRedirectOffSite;
    record.detail = target->Shown();
  } else if (std::ranges::find(taken.records, target->Shown(), &PageRecord::url) !=
             taken.records.end()) {
    record.problem = PageProblem::kRedirectLoop;  // back to a URL of this page's own redirects
  } else if (item.redirects >= kMaxRedirects) {
    record.problem = PageProblem::kTooManyRedirects;
  } else if (const auto [number, added] = seen_.Insert(target->HrefWithoutFragment()); added) {
    item.url = static_cast<std::uint32_t>(number);
    taken.url = *std::move(target);
    ++item.redirects;
    item.done = false;  // fetched next, as this item
  }
}

PageRecord Crawler::RecordOf(const Url& url, RecordKind kind, unsigned depth,
                             const Response& response) const {
  PageRecord record;
  record.url = url.Shown();
  record.kind = kind;
  record.status = response.status;
  record.content_type = response.content_type;
  record.bytes = response.body.size();
  record.time = response.time;
  record.depth = depth;
  if (!response.error.empty()) {
    record.problem = PageProblem::kFetch;
    record.failure =
        response.failure == FetchFailure::kNone ? FetchFailure::kOther : response.failure;
    record.detail = response.error;
  } else if (response.cut) {
    record.problem = PageProblem::kBodyCut;
    record.detail = std::to_string(response.body.size());
  }
  return record;
}

}  // namespace

CrawlResult Crawl(Fetcher& fetcher, const CrawlOptions& options, CrawlProgress& progress) {
  return Crawler(fetcher, options, progress).Run();
}

LinkOccurrence LinkOccurrences::operator[](std::size_t i) const {
  const Record& record = records_[i];
  return {pages_[record.page], record.link, rels_.Strings()[record.rel],
          anchors_.Strings()[record.anchor], record.nofollow != 0};
}

void LinkOccurrences::Add(std::string_view page, std::size_t link, std::u16string_view rel,
                          std::u16string_view anchor, bool nofollow) {
  if (pages_.empty() || pages_.back() != page) pages_.Add(page);
  records_.push_back({static_cast<std::uint32_t>(pages_.size() - 1),
                      static_cast<std::uint32_t>(link),
                      static_cast<std::uint32_t>(rels_.Insert(rel).first), nofollow ? 1u : 0u,
                      static_cast<std::uint32_t>(anchors_.Insert(anchor).first)});
}

}  // namespace tessarin::web
