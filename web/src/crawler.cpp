// The crawl's queue (crawl_scheduler.h): the start URLs and the sitemaps
// of their sites taken first, each candidate admitted within the limits and
// robots.txt, and the items read back in order, their links and sitemaps'
// locs made the next candidates.
#include "tessarin/web/crawler.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_set>
#include <utility>

#include "crawl_scheduler.h"
#include "parallel.h"

namespace tessarin::web {
namespace internal {
namespace {

// The most threads that read pages for their links beside the crawl's own.
constexpr unsigned kMostReaders = 2;

// The readers for this machine: one fewer than the cores the process may
// run on (none on one core: the crawl's thread reads), at most kMostReaders.
unsigned ReadersToUse() {
  const unsigned cores = ::tessarin::internal::ThreadsToUse(0);
  return std::min(cores > 1 ? cores - 1 : 0u, kMostReaders);
}

}  // namespace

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

PageRecord Refused(std::string url, unsigned depth, PageProblem problem, FetchFailure failure,
                   std::string detail) {
  PageRecord record;
  record.url = std::move(url);
  record.depth = depth;
  record.problem = problem;
  record.failure = failure;
  record.detail = std::move(detail);
  return record;
}

Crawler::Crawler(Fetcher& fetcher, const CrawlOptions& options, CrawlProgress& progress)
    : fetcher_(fetcher),
      options_(options),
      progress_(progress),
      site_(StartUrls(), options.subdomains),
      readers_(site_, ReadersToUse()) {}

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

}  // namespace internal

CrawlResult Crawl(Fetcher& fetcher, const CrawlOptions& options, CrawlProgress& progress) {
  return internal::Crawler(fetcher, options, progress).Run();
}

}  // namespace tessarin::web
