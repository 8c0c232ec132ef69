// The crawl's requests (crawl_scheduler.h): started from the queue's front
// as robots.txt and each host's delay allow, and their answers taken back:
// robots.txt files, redirects, sitemap files, and pages handed to the
// readers.
#include "crawl_scheduler.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

#include "sitemap_file.h"
#include "text_services.h"

namespace tessarin::web::internal {
namespace {

using std::chrono::milliseconds;

// The statuses followed as redirects; any other 3xx, such as 304, ends an item with its record
// alone, since its body is read only for a 2xx.
bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Returns the rules of the robots.txt for `url`, or nullptr while it is not
// known yet (asking for it then).
const Robots* Crawler::RobotsFor(const Url& url) {
  // The entry keeps the key of the URL first asked for, even after redirects have changed its url.
  // Only the call that inserts it queues the fetch; later ones get nullptr until FinishedRobots
  // sets the rules.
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
  // The entry must exist, as at() throws otherwise: call this only once RobotsFor has returned
  // rules for the same URL.
  const RobotsFile& file = robots_.at(RobotsUrlOf(url).Href());
  return Refused(url.Shown(), depth, file.refusal, file.failure, file.detail);
}

milliseconds Crawler::DelayOf(const std::string& host) const {
  const auto found = hosts_.find(host);
  return std::max(options_.delay,
                  found == hosts_.end() ? milliseconds(0) : found->second.crawl_delay);
}

bool Crawler::HostMayStart(const std::string& host, Clock::time_point now,
                           std::optional<Clock::time_point>& wake) {
  // Without a delay a host takes any number of requests at once; with one, a single request at a
  // time.
  if (DelayOf(host) <= milliseconds(0)) return true;
  const Host& state = hosts_[host];
  if (state.running > 0) return false;  // its end sets the next start
  if (now >= state.next_start) return true;
  // Keeps the earliest start among the waiting hosts, so with hosts free in 5 s and in 2 s the
  // wake is in 2 s. A host with a request running adds none.
  wake = wake ? std::min(*wake, state.next_start) : state.next_start;
  return false;
}

// Starts requests for the first kWindow items, then for queued robots.txt files. An item that
// can't start yet is passed over and tried again at the next call.
void Crawler::StartWhatMay(Clock::time_point now, std::optional<Clock::time_point>& wake) {
  const std::size_t window = std::min(items_.size(), kWindow);
  bool sitemap_before = false;  // an earlier sitemap is not read yet
  for (std::size_t k = 0; k < window; ++k) {
    Item& item = items_[k];
    // The exchange lets only the first sitemap in the window go on, and each later one is skipped
    // for as long as that one is in the queue, done or not.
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
      // RobotsFor has queued the file by now, so the loop below may start it in this same call.
      if (robots == nullptr) continue;
      if (!robots->Allowed(PathAndQuery(taken.url))) {
        taken.records.push_back(RefusedByRobots(taken.url, item.depth));
        // A redirect count above zero marks this record as the continuation of the one before it,
        // so ForEachLast takes the refusal as the page's outcome.
        taken.records.back().redirect = item.redirects;
        item.done = true;
        continue;
      }
    }
    if (!HostMayStart(taken.url.host, now, wake)) continue;
    item.fetching = true;
    // The number, not the index, names the item, as the queue's front may move on before the
    // answer comes: with first_item_ at 100, k = 3 gives 103, which is items_[1] once first_item_
    // is 102.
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

// An empty robots means the request is for the item numbered item; otherwise it is the key in
// robots_ and item is unused. The running count raised here is lowered in Finished.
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
    // The host is settled before FinishedItem runs, since a redirect there replaces the item's
    // URL, and the count would then be taken from the wrong host. The delay runs from the end of
    // the answer, not from its start.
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
  // Each answer gets its own record, redirects included, before it is known whether another
  // request follows.
  result_.pages.Add(record);
  if (IsRedirect(response.status) && file.redirects < Robots::kMaxRedirects) {
    // RFC 9309 follows the redirects of robots.txt wherever they lead.
    std::optional<Url> target =
        ParseUrl(::tessarin::internal::DecodeUtf8(response.location), &file.url);
    if (target && IsCrawlable(*target)) {
      target->fragment.reset();
      file.url = *std::move(target);
      ++file.redirects;
      // The rules stay unset, so pages that need them go on waiting while the file is asked for
      // again under its old key.
      robots_to_fetch_.push_back(key);
      return;
    }
  }
  const bool answered = response.status >= 200 && response.status < 300;
  // What is kept here is what RefusedByRobots later reports for each URL these rules turn away.
  if (response.status == 0) {
    file.refusal = PageProblem::kRobotsNotFetched;
    file.failure = response.failure;
    file.detail = response.error;
  } else if (response.status >= 500) {
    file.refusal = PageProblem::kRobotsStatus;
    file.detail = std::to_string(response.status);
  }
  // Set for every final answer, failures too; without it RobotsFor would return nullptr for good
  // and the items waiting on it would never start.
  file.robots =
      answered ? Robots::Parse(response.body, options_.agent) : Robots::ForStatus(response.status);
  if (const std::optional<double> seconds = file.robots->CrawlDelay()) {
    // The first cap keeps the conversion to an integer in range: 2.5 gives 2500 ms, while 1e12 is
    // cut to 1e6 seconds before it is multiplied.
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
  // The record is added before the answer is looked into, because Redirected and ReadSitemapFile
  // write to it, and its byte count must be taken before the body is moved away.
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
  // Taken before the move below empties the body; TakeWhatWasRead subtracts this same amount.
  taken.held_bytes = response.body.size();
  held_bytes_ += taken.held_bytes;
  readers_.Read(number, std::move(response.body), response.content_type, taken.url);
}

void Crawler::TakeWhatWasRead() {
  if (readers_.Pending() == 0) return;
  for (auto &[number, links] : readers_.TakeRead()) {
    Item& item = items_[number - first_item_];
    Taken& taken = *item.taken;
    // The body's bytes give way to those of its links: a 50,000 byte body with 2,000 bytes of
    // links lowers held_bytes_ by 48,000. Null links count as 0.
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
  // The item ends here unless the last branch below finds a new target to fetch.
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
    // Tested before the target goes into seen_, so that a URL given up here is not marked as seen.
    record.problem = PageProblem::kTooManyRedirects;
  } else if (const auto [number, added] = seen_.Insert(target->HrefWithoutFragment()); added) {
    // Reached only for a URL not seen before. One already in seen_ leaves the item done with no
    // problem recorded.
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
  // The error decides, not the status: an answer that broke off may have status 200 and still be a
  // kFetch problem, with the bytes that came counted.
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

}  // namespace tessarin::web::internal
