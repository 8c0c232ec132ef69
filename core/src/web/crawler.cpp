// The crawl: a queue of pages and sitemap files taken in order, requests
// started from its front as robots.txt and each host's delay allow, and the
// answers read back in the queue's order, so that the links found and the
// pages taken next never depend on which answer came first.
#include "tessarin/web/crawler.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "tessarin/code_page.h"
#include "tessarin/errors.h"
#include "tessarin/list_file.h"
#include "tessarin/messages.h"
#include "tessarin/web/charset_sniff.h"
#include "tessarin/web/html_links.h"
#include "tessarin/web/robots.h"
#include "tessarin/web/sitemap.h"
#include "tessarin/web/url.h"
#include "text_services.h"
#include "web/ascii_text.h"
#include "web/gunzip.h"

namespace tessarin::web {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How many queued items, from the oldest not yet read back, may be fetched
// at once: enough to keep the fetcher busy, few enough that the answers
// held back for the queue's order stay small.
constexpr std::size_t kWindow = 64;
// The longest the crawl waits without looking whether it was stopped.
constexpr milliseconds kPoll{100};

std::u16string Widened(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

std::string Narrowed(std::u16string_view ascii) {
  std::string narrow;
  for (const char16_t c : ascii) narrow.push_back(static_cast<char>(c));
  return narrow;
}

bool IsIpAddress(std::string_view host) {
  return host.starts_with('[') || host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// The hosts that make the site.
class Site {
 public:
  Site(const std::vector<Url> &starts, bool subdomains) {
    for (const Url &start : starts) {
      std::string host = start.host;
      if (host.starts_with("www.") && host.size() > 4) host.erase(0, 4);
      if (subdomains && !IsIpAddress(host)) {
        // Where the platform has no public suffix list (Windows), the host
        // itself, without "www.", stands for the registrable domain: its
        // subdomains are the site's.
        const std::u16string wide = Widened(host);
        const std::u16string_view domain = ::tessarin::internal::RegistrableDomain(wide);
        if (!domain.empty()) host = Narrowed(domain);
        domains_.push_back(host);
      } else {
        hosts_.insert(host);
        hosts_.insert("www." + host);
      }
    }
  }

  [[nodiscard]] bool Contains(std::string_view host) const {
    if (hosts_.contains(std::string(host))) return true;
    return std::ranges::any_of(domains_, [&](const std::string &domain) {
      return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                                host[host.size() - domain.size() - 1] == '.');
    });
  }

 private:
  std::unordered_set<std::string> hosts_;
  std::vector<std::string> domains_;  // each with all its subdomains
};

// Returns the URL of the robots.txt that rules `url`: that of its scheme,
// host and port.
Url RobotsUrlOf(const Url &url) {
  Url robots;
  robots.scheme = url.scheme;
  robots.host = url.host;
  robots.port = url.port;
  robots.path = "/robots.txt";
  return robots;
}

std::string PathAndQuery(const Url &url) {
  return url.query ? url.path + "?" + *url.query : url.path;
}

PageRecord Failure(std::string url, unsigned depth, std::string error) {
  PageRecord record;
  record.url = std::move(url);
  record.depth = depth;
  record.error = std::move(error);
  return record;
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Returns the media type of a Content-Type value, lower case, and its
// charset parameter (trimmed, unquoted, lower case; empty when none).
std::pair<std::string, std::string> MediaTypeAndCharset(std::string_view content_type) {
  constexpr std::string_view kBlanks = " \t";
  auto lower = [](std::string_view text) {
    std::string lowered(text);
    for (char &c : lowered) c = internal::AsciiLower(c);
    return lowered;
  };
  const std::size_t semicolon = content_type.find(';');
  std::string type = lower(internal::Trim(content_type.substr(0, semicolon), kBlanks));
  std::string charset;
  for (std::size_t at = semicolon; at != std::string_view::npos && charset.empty();) {
    const std::size_t end = content_type.find(';', at + 1);
    const std::string_view parameter =
        internal::Trim(content_type.substr(at + 1, end - at - 1), kBlanks);
    if (internal::StartsIgnoringCase(parameter, "charset=")) {
      charset = lower(internal::Trim(parameter.substr(8), "\"' \t"));
    }
    at = end;
  }
  return {std::move(type), std::move(charset)};
}

bool IsHtml(std::string_view media_type) {
  return media_type == "text/html" || media_type == "application/xhtml+xml";
}

// The code page a label of the HTML encodings names, where it differs from
// what the platform makes of it: Latin-1 and ASCII labels mean windows-1252
// in pages.
std::string PageLabel(std::string label) {
  static constexpr std::string_view kWindows1252[] = {
      "ascii",           "us-ascii",   "iso-8859-1",  "iso8859-1",      "iso88591",
      "iso_8859-1",      "latin1",     "l1",          "cp819",          "ibm819",
      "iso_8859-1:1987", "iso-ir-100", "csisolatin1", "ansi_x3.4-1968", "x-cp1252"};
  if (std::ranges::find(kWindows1252, label) != std::end(kWindows1252)) return "windows-1252";
  return label;
}

// Returns whether a label names UTF-16, and which byte order: big-endian
// for the labels of UTF-16BE, little-endian for the others.
std::optional<bool> Utf16BigEndian(std::string_view label) {
  if (label == "utf-16be" || label == "unicodefffe") return true;
  if (label == "utf-16" || label == "utf-16le" || label == "unicode" || label == "ucs-2" ||
      label == "unicodefeff" || label == "csunicode" || label == "iso-10646-ucs-2") {
    return false;
  }
  return std::nullopt;
}

std::optional<CodePage> KnownCodePage(const std::string &label) {
  if (label.empty()) return std::nullopt;
  try {
    return CodePage(PageLabel(label));
  } catch (const EncodingError &) {
    return std::nullopt;
  }
}

// Returns the text of a page: by its byte-order mark, else in the encoding
// its Content-Type names, else the one its <meta> declares, else UTF-8.
TextBuffer DecodePage(std::string_view body, const std::string &charset) {
  static const CodePage utf8("UTF-8");
  const bool marked = body.starts_with("\xFF\xFE") || body.starts_with("\xFE\xFF") ||
                      body.starts_with("\xEF\xBB\xBF");
  if (marked) return DecodeListBytes(body, utf8);
  if (const std::optional<bool> big_endian = Utf16BigEndian(charset)) {
    // UTF-16 is no code page of every platform: its mark says it instead.
    return DecodeListBytes(std::string(*big_endian ? "\xFE\xFF" : "\xFF\xFE") += body, utf8);
  }
  std::optional<CodePage> page = KnownCodePage(charset);
  if (!page) page = KnownCodePage(SniffMetaCharset(body).value_or(""));
  return DecodeListBytes(body, page.value_or(utf8));
}

// Returns the locs of a sitemap file, inflated first when it is gzipped (a
// .xml.gz the server sent as it is), at most kMaxSitemapInflatedBytes of it;
// a cut or a fault of the gzip data is told in `record`.
Sitemap ReadSitemapFile(std::string_view body, PageRecord &record) {
  if (!LooksGzipped(body)) return ParseSitemap(body);
  const internal::Inflated xml = internal::Gunzip(body, kMaxSitemapInflatedBytes);
  if (!xml.error.empty()) {
    record.error = "the gzipped sitemap could not be inflated: " + xml.error;
  } else if (xml.cut) {
    record.error = "the gzipped sitemap was cut after " + std::to_string(xml.bytes.size()) +
                   " bytes inflated";
  }
  return ParseSitemap(xml.bytes);
}

bool HasToken(std::u16string_view tokens, std::u16string_view token) {
  for (std::size_t at = 0; at <= tokens.size();) {
    const std::size_t end = std::min(tokens.find(u' ', at), tokens.size());
    if (tokens.substr(at, end - at) == token) return true;
    at = end + 1;
  }
  return false;
}

class Crawler {
 public:
  Crawler(Fetcher &fetcher, const CrawlOptions &options, CrawlProgress &progress)
      : fetcher_(fetcher),
        options_(options),
        progress_(progress),
        site_(StartUrls(), options.subdomains) {}

  CrawlResult Run();

 private:
  enum class Kind { kPage, kSitemap, kSiteSitemaps };

  // A page or sitemap file to take, or the sitemaps of a start URL's scheme,
  // host and port (its /sitemap.xml and its robots.txt's Sitemap lines).
  struct Candidate {
    Kind kind;
    Url url;
    unsigned depth = 0;
    bool check_robots = true;
  };

  // A page or sitemap file taken.
  struct Item {
    Kind kind;
    Url url;  // what is fetched next, or was fetched last
    unsigned depth = 0;
    int redirects = 0;
    bool fetching = false;
    bool done = false;
    std::vector<PageRecord> records;
    std::optional<PageLinks> links;  // of a page read for links
    std::optional<Sitemap> sitemap;  // of a sitemap file read
  };

  struct RobotsFile {
    Url url;  // what is fetched next, or was fetched last
    int redirects = 0;
    std::optional<Robots> robots;  // once known
    // Why its pages are refused: the rules, or the file's own failure.
    std::string refusal = "disallowed by robots.txt";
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
  bool Admit(Candidate &candidate);
  void Read(Item &item);
  void ReadPage(const Item &item);
  void ReadSitemap(const Item &item);
  const Robots *RobotsFor(const Url &url);
  // Why the robots.txt for `url`, once known, refuses a page.
  const std::string &RefusalFor(const Url &url) const {
    return robots_.at(RobotsUrlOf(url).Href()).refusal;
  }
  void StartWhatMay(Clock::time_point now, std::optional<Clock::time_point> &wake);
  bool HostMayStart(const std::string &host, Clock::time_point now,
                    std::optional<Clock::time_point> &wake);
  // Starts fetching `url` for the item numbered `item`, or for the
  // robots.txt of key `robots` when that is not empty.
  void Start(const Url &url, std::uint64_t item, std::string robots);
  void Finished(Fetched &fetched);
  void FinishedRobots(const std::string &key, const Response &response);
  void FinishedItem(Item &item, const Response &response);
  [[nodiscard]] PageRecord RecordOf(const Url &url, unsigned depth, const Response &response) const;
  [[nodiscard]] milliseconds DelayOf(const std::string &host) const;
  void CountPageDone(const std::vector<PageRecord> &records);

  Fetcher &fetcher_;
  const CrawlOptions &options_;
  CrawlProgress &progress_;
  CrawlResult result_;
  std::vector<Url> starts_;
  Site site_;

  std::deque<Candidate> candidates_;       // to admit, in order
  std::deque<Item> items_;                 // taken and not read back, in order
  std::uint64_t first_item_ = 0;           // the sequence number of items_.front()
  std::unordered_set<std::string> seen_;   // URLs taken, without fragment
  // The external links found, with their index in result_.links.
  std::unordered_map<std::string, std::size_t> found_;
  std::size_t pages_taken_ = 0;
  std::size_t sitemaps_taken_ = 0;
  std::size_t pages_read_ = 0;
  CrawlCounts counts_;

  std::map<std::string, RobotsFile> robots_;  // by the key of their first URL
  std::deque<std::string> robots_to_fetch_;
  std::unordered_map<std::string, Host> hosts_;
  std::unordered_map<std::uint64_t, Request> requests_;
  std::uint64_t next_request_ = 1;
};

std::vector<Url> Crawler::StartUrls() {
  for (const std::string &text : options_.start_urls) {
    std::optional<Url> url = ParseUrl(Widened(text));
    if (url && IsCrawlable(*url)) {
      url->fragment.reset();
      starts_.push_back(*std::move(url));
    } else {
      result_.pages.push_back(Failure(text, 0, "not an http or https URL"));
    }
  }
  return starts_;
}

void Crawler::TakeStartUrls() {
  for (const Url &start : starts_) candidates_.push_back({Kind::kPage, start, 0, true});
  if (!options_.sitemaps || options_.depth == 0u) return;
  std::unordered_set<std::string> origins;
  for (const Url &start : starts_) {
    Url sitemap = RobotsUrlOf(start);
    sitemap.path = "/sitemap.xml";
    if (origins.insert(sitemap.Href()).second) {
      candidates_.push_back({Kind::kSiteSitemaps, std::move(sitemap), 0, true});
    }
  }
}

CrawlResult Crawler::Run() {
  TakeStartUrls();
  for (;;) {
    ReadBackInOrder();
    if (progress_.Stopped()) {
      result_.stopped = true;
      break;
    }
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> wake;
    StartWhatMay(now, wake);
    if (requests_.empty()) {
      // Nothing in flight: the rest waits for a host's delay, or is done.
      if (!wake) break;
      std::this_thread::sleep_for(std::min<Clock::duration>(*wake - now, kPoll));
      continue;
    }
    milliseconds timeout = kPoll;
    if (wake) {
      timeout = std::clamp(std::chrono::ceil<milliseconds>(*wake - now), milliseconds(0), kPoll);
    }
    for (Fetched &fetched : fetcher_.Wait(timeout)) Finished(fetched);
  }
  result_.pages_taken = pages_taken_;
  return std::move(result_);
}

// Admits the candidates and reads back the items that are done, in order,
// until a candidate waits for its robots.txt or the oldest item for its
// answer.
void Crawler::ReadBackInOrder() {
  while (!progress_.Stopped()) {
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

// Takes `candidate`, the first of candidates_ (taken off them), into the
// queue, or drops it; returns false while its robots.txt is not known yet.
bool Crawler::Admit(Candidate &candidate) {
  const bool page = candidate.kind == Kind::kPage;
  if (page && (pages_taken_ >= options_.max_pages ||
               (options_.depth && candidate.depth > *options_.depth))) {
    return true;
  }
  if (!page && sitemaps_taken_ >= kMaxSitemapFiles) return true;
  const std::string key = candidate.url.HrefWithoutFragment();
  if (seen_.contains(key)) return true;
  if (candidate.check_robots && !options_.ignore_robots) {
    const Robots *robots = RobotsFor(candidate.url);
    if (robots == nullptr) return false;
    if (candidate.kind == Kind::kSiteSitemaps) {
      // The Sitemap lines of robots.txt go after /sitemap.xml, on the site.
      std::vector<Candidate> declared;
      for (const std::string &text : robots->Sitemaps()) {
        std::optional<Url> url = ParseUrl(Widened(text));
        if (url && IsCrawlable(*url) && site_.Contains(url->host)) {
          declared.push_back({Kind::kSitemap, *std::move(url), 0, false});
        }
      }
      candidates_.insert(candidates_.begin(), declared.begin(), declared.end());
    }
    if (!robots->Allowed(PathAndQuery(candidate.url))) {
      seen_.insert(key);
      if (page && candidate.depth == 0) {
        result_.pages.push_back(Failure(key, 0, RefusalFor(candidate.url)));
        CountPageDone({result_.pages.back()});
      }
      return true;
    }
  }
  candidate.kind = page ? Kind::kPage : Kind::kSitemap;
  seen_.insert(key);
  ++(page ? pages_taken_ : sitemaps_taken_);
  Item &item = items_.emplace_back();
  item.kind = candidate.kind;
  item.url = std::move(candidate.url);
  item.depth = candidate.depth;
  return true;
}

// Returns the rules of the robots.txt for `url`, or nullptr while it is not
// known yet (asking for it then).
const Robots *Crawler::RobotsFor(const Url &url) {
  Url robots_url = RobotsUrlOf(url);
  std::string key = robots_url.Href();
  auto [file, inserted] = robots_.try_emplace(std::move(key));
  if (inserted) {
    file->second.url = std::move(robots_url);
    robots_to_fetch_.push_back(file->first);
  }
  return file->second.robots ? &*file->second.robots : nullptr;
}

void Crawler::Read(Item &item) {
  auto &records = item.kind == Kind::kPage ? result_.pages : result_.site_files;
  records.insert(records.end(), item.records.begin(), item.records.end());
  if (item.kind == Kind::kSitemap) {
    ReadSitemap(item);
    return;
  }
  ReadPage(item);
  ++pages_read_;
  CountPageDone(item.records);
}

void Crawler::CountPageDone(const std::vector<PageRecord> &records) {
  ++counts_.pages_done;
  counts_.errors +=
      static_cast<std::size_t>(std::ranges::count_if(records, [](const PageRecord &record) {
        return !record.error.empty() || record.status >= 400;
      }));
  counts_.pages_queued = pages_taken_ - std::min(pages_taken_, pages_read_);
  counts_.links = result_.links.size();
  progress_.Advanced(counts_);
}

void Crawler::ReadPage(const Item &item) {
  if (!item.links) return;
  const std::string page = item.url.HrefWithoutFragment();
  const Url *base = &item.url;
  std::optional<Url> base_href;
  if (item.links->base_href && (base_href = ParseUrl(*item.links->base_href, &item.url))) {
    base = &*base_href;
  }
  const bool follow = !item.links->meta_nofollow;
  for (const PageLink &link : item.links->links) {
    std::optional<Url> url = ParseUrl(link.href, base);
    if (!url || !IsCrawlable(*url)) continue;
    url->fragment.reset();
    if (site_.Contains(url->host)) {
      if (follow) candidates_.push_back({Kind::kPage, *std::move(url), item.depth + 1, true});
      continue;
    }
    auto [found, added] = found_.try_emplace(url->Href(), result_.links.size());
    if (added) result_.links.push_back(found->first);
    result_.occurrences.Add(page, found->second, link.rel, link.anchor,
                            !follow || HasToken(link.rel, u"nofollow"));
  }
}

void Crawler::ReadSitemap(const Item &item) {
  if (!item.sitemap) return;
  for (const std::string &loc : item.sitemap->locs) {
    std::optional<Url> url = ParseUrl(Widened(loc));
    if (!url || !IsCrawlable(*url) || !site_.Contains(url->host)) continue;
    url->fragment.reset();
    if (item.sitemap->index) {
      candidates_.push_back({Kind::kSitemap, *std::move(url), 0, false});
    } else {
      candidates_.push_back({Kind::kPage, *std::move(url), 1, true});
    }
  }
}

milliseconds Crawler::DelayOf(const std::string &host) const {
  const auto found = hosts_.find(host);
  return std::max(options_.delay,
                  found == hosts_.end() ? milliseconds(0) : found->second.crawl_delay);
}

bool Crawler::HostMayStart(const std::string &host, Clock::time_point now,
                           std::optional<Clock::time_point> &wake) {
  if (DelayOf(host) <= milliseconds(0)) return true;
  const Host &state = hosts_[host];
  if (state.running > 0) return false;  // its end sets the next start
  if (now >= state.next_start) return true;
  wake = wake ? std::min(*wake, state.next_start) : state.next_start;
  return false;
}

void Crawler::StartWhatMay(Clock::time_point now, std::optional<Clock::time_point> &wake) {
  const std::size_t window = std::min(items_.size(), kWindow);
  for (std::size_t k = 0; k < window; ++k) {
    Item &item = items_[k];
    if (item.fetching || item.done) continue;
    if (!options_.ignore_robots && item.redirects > 0) {  // admitted ones were checked
      const Robots *robots = RobotsFor(item.url);
      if (robots == nullptr) continue;
      if (!robots->Allowed(PathAndQuery(item.url))) {
        item.records.push_back(
            Failure(item.url.HrefWithoutFragment(), item.depth, RefusalFor(item.url)));
        item.done = true;
        continue;
      }
    }
    if (!HostMayStart(item.url.host, now, wake)) continue;
    item.fetching = true;
    Start(item.url, first_item_ + k, {});
  }
  // After the items, which may have asked for some.
  for (auto key = robots_to_fetch_.begin(); key != robots_to_fetch_.end();) {
    const Url &url = robots_.at(*key).url;
    if (!HostMayStart(url.host, now, wake)) {
      ++key;
      continue;
    }
    Start(url, 0, *key);
    key = robots_to_fetch_.erase(key);
  }
}

void Crawler::Start(const Url &url, std::uint64_t item, std::string robots) {
  ++hosts_[url.host].running;
  const std::uint64_t id = next_request_++;
  requests_.emplace(id, Request{item, std::move(robots)});
  fetcher_.Start(id, url.HrefWithoutFragment());
}

void Crawler::Finished(Fetched &fetched) {
  const auto found = requests_.find(fetched.id);
  if (found == requests_.end()) return;  // not one of ours
  const Request request = std::move(found->second);
  requests_.erase(found);
  if (request.robots.empty()) {
    Item &item = items_[request.item - first_item_];
    Host &host = hosts_[item.url.host];
    --host.running;
    host.next_start = Clock::now() + DelayOf(item.url.host);
    FinishedItem(item, fetched.response);
  } else {
    RobotsFile &file = robots_.at(request.robots);
    Host &host = hosts_[file.url.host];
    --host.running;
    host.next_start = Clock::now() + DelayOf(file.url.host);
    FinishedRobots(request.robots, fetched.response);
  }
}

void Crawler::FinishedRobots(const std::string &key, const Response &response) {
  RobotsFile &file = robots_.at(key);
  result_.site_files.push_back(RecordOf(file.url, 0, response));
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
    file.refusal = "robots.txt could not be fetched: " + response.error;
  } else if (response.status >= 500) {
    file.refusal = "robots.txt answered HTTP " + std::to_string(response.status);
  }
  file.robots =
      answered ? Robots::Parse(response.body, options_.agent) : Robots::ForStatus(response.status);
  if (const std::optional<double> seconds = file.robots->CrawlDelay()) {
    const auto delay = std::min(
        milliseconds(static_cast<std::int64_t>(std::min(*seconds, 1e6) * 1000)), kMaxCrawlDelay);
    // The delay rules the host the robots.txt was asked of.
    Host &host = hosts_[robots_.at(key).url.host];
    host.crawl_delay = std::max(host.crawl_delay, delay);
  }
}

void Crawler::FinishedItem(Item &item, const Response &response) {
  item.fetching = false;
  PageRecord &record = item.records.emplace_back(RecordOf(item.url, item.depth, response));
  if (IsRedirect(response.status) && !response.location.empty()) {
    std::optional<Url> target =
        ParseUrl(::tessarin::internal::DecodeUtf8(response.location), &item.url);
    if (!target || !IsCrawlable(*target)) {
      record.error = "redirect to a URL that is not http or https: " + response.location;
    } else if (!site_.Contains(target->host)) {
      record.error = "redirect off the site: " + target->HrefWithoutFragment();
    } else if (std::ranges::find(item.records, target->HrefWithoutFragment(), &PageRecord::url) !=
               item.records.end()) {
      record.error = "redirect loop";  // back to a URL of this page's own redirects
    } else if (item.redirects >= kMaxRedirects) {
      record.error = "too many redirects";
    } else if (seen_.insert(target->HrefWithoutFragment()).second) {
      target->fragment.reset();
      item.url = *std::move(target);
      ++item.redirects;
      return;  // fetched next, as this item
    }
    item.done = true;
    return;
  }
  item.done = true;
  if (response.status < 200 || response.status >= 300) return;
  if (item.kind == Kind::kSitemap) {
    item.sitemap = ReadSitemapFile(response.body, record);
    return;
  }
  const auto [media_type, charset] = MediaTypeAndCharset(response.content_type);
  if (IsHtml(media_type)) item.links = ExtractLinks(DecodePage(response.body, charset));
}

PageRecord Crawler::RecordOf(const Url &url, unsigned depth, const Response &response) const {
  PageRecord record;
  record.url = url.HrefWithoutFragment();
  record.status = response.status;
  record.content_type = response.content_type;
  record.bytes = response.body.size();
  record.time = response.time;
  record.depth = depth;
  record.error = response.error;
  if (record.error.empty() && response.cut) {
    record.error = "the body was cut after " + std::to_string(response.body.size()) + " bytes";
  }
  return record;
}

}  // namespace

CrawlResult Crawl(Fetcher &fetcher, const CrawlOptions &options, CrawlProgress &progress) {
  return Crawler(fetcher, options, progress).Run();
}

std::optional<std::string> StartFailure(const CrawlResult &result) {
  const PageRecord *first = nullptr;
  for (const PageRecord &page : result.pages) {
    if (page.depth != 0) continue;
    if (page.status >= 200 && page.status < 300) return std::nullopt;
    if (first == nullptr) first = &page;
  }
  if (first == nullptr) return std::nullopt;
  const std::string reason = !first->error.empty()
                                 ? first->error
                                 : Text(Message::kHttpStatus, {std::to_string(first->status)});
  return Text(Message::kStartNotFetched, {first->url, reason});
}

LinkOccurrence LinkOccurrences::operator[](std::size_t i) const {
  const Record &record = records_[i];
  return {pages_[record.page], record.link, rels_[record.rel],
          std::u16string_view(anchor_blocks_[record.anchor_block])
              .substr(record.anchor_start, record.anchor_size),
          record.nofollow != 0};
}

void LinkOccurrences::Add(std::string_view page, std::size_t link, std::u16string_view rel,
                          std::u16string_view anchor, bool nofollow) {
  if (pages_.empty() || pages_.back() != page) pages_.emplace_back(page);
  auto [number, added] =
      rel_numbers_.try_emplace(std::u16string(rel), static_cast<std::uint32_t>(rels_.size()));
  if (added) rels_.emplace_back(rel);
  if (anchor_blocks_.empty() ||
      anchor_blocks_.back().size() + anchor.size() > anchor_blocks_.back().capacity()) {
    anchor_blocks_.emplace_back().reserve(std::max(kAnchorBlock, anchor.size()));
  }
  std::u16string &block = anchor_blocks_.back();
  records_.push_back({static_cast<std::uint32_t>(pages_.size() - 1),
                      static_cast<std::uint32_t>(link), number->second,
                      static_cast<std::uint32_t>(anchor_blocks_.size() - 1),
                      static_cast<std::uint32_t>(block.size()),
                      static_cast<std::uint32_t>(anchor.size()), nofollow ? 1u : 0u});
  block.append(anchor);
}

}  // namespace tessarin::web
