#include "SiteCollection.h"

#include <algorithm>
#include <utility>

#include "Texts.h"
#include "tessarin/errors.h"
#include "tessarin/list_file.h"
#include "tessarin/messages.h"
#include "tessarin/pending_file.h"
#include "tessarin/version.h"
#include "tessarin/web/url.h"

namespace tessarin::window {

namespace web = tessarin::web;

namespace {

// The crawl of a collection: from `start_url`, with the crawler's defaults.
web::CrawlOptions CollectionOptions(const std::string& start_url) {
  web::CrawlOptions options;
  options.start_urls = {start_url};
  return options;
}

// The window's thread handles events at least this often while a crawl runs.
constexpr std::chrono::milliseconds kEventInterval(15);

// The characters that end a typed host and its port: those of the URL
// parser, for which "\\" is "/" in an http URL.
constexpr std::u16string_view kAfterAuthority = u"/?#\\";

// Whether `c` is white space (Unicode's White_Space, and the byte-order
// mark that a paste may bring along).
bool IsWhiteSpace(char16_t c) {
  return (c >= u'\t' && c <= u'\r') || c == u' ' || c == u'\u0085' || c == u'\u00A0' ||
         c == u'\u1680' || (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' ||
         c == u'\u2029' || c == u'\u202F' || c == u'\u205F' || c == u'\u3000' || c == u'\uFEFF';
}

// Whether `c` may not stand inside a typed address: white space, which
// makes a text a search rather than an address, or a control character.
bool BreaksAnAddress(char16_t c) {
  return IsWhiteSpace(c) || c < u' ' || (c >= u'\u007F' && c < u'\u00A0');
}

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool AllDigits(std::u16string_view text) { return std::all_of(text.begin(), text.end(), IsDigit); }

// Whether `text` begins with a URL scheme and its ":" (RFC 3986: a letter,
// then letters, digits, "+", "-" and "."). "host:8080" counts as one too,
// so a port is taken only after a scheme.
bool HasScheme(std::u16string_view text) {
  const std::size_t colon = text.find(u':');
  if (colon == 0 || colon == std::u16string_view::npos || !IsAsciiLetter(text[0])) return false;
  return std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char16_t c) {
                       return IsAsciiLetter(c) || IsDigit(c) || c == u'+' || c == u'-' || c == u'.';
                     });
}

// Whether `text` is "host:port" with digits after its one colon: a typed
// address without a scheme.
bool IsHostAndPort(std::u16string_view text) {
  const std::size_t colon = text.find(u':');
  const std::u16string_view rest = text.substr(colon + 1);
  const std::size_t end = std::min(rest.find_first_of(kAfterAuthority), rest.size());
  return end > 0 && AllDigits(rest.substr(0, end));
}

// A typed address split where its host begins: the scheme it names or
// implies, lower case, and what follows the "//".
struct TypedAddress {
  std::u16string scheme;
  std::u16string_view after_slashes;
};

// Splits `text` (trimmed): "http://" is implied before a text without a
// scheme, "http:" before one that starts with "//". Nothing for another
// scheme, or one without the "//" of a host.
std::optional<TypedAddress> SplitScheme(std::u16string_view text) {
  if (text.starts_with(u"//")) return TypedAddress{u"http", text.substr(2)};
  if (!HasScheme(text) || IsHostAndPort(text)) return TypedAddress{u"http", text};
  const std::size_t colon = text.find(u':');
  std::u16string scheme(text.substr(0, colon));
  for (char16_t& c : scheme) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  const std::u16string_view rest = text.substr(colon + 1);
  if ((scheme != u"http" && scheme != u"https") || !rest.starts_with(u"//")) return std::nullopt;
  return TypedAddress{std::move(scheme), rest.substr(2)};
}

// Whether `host`, as typed, is an IPv6 address in brackets (checked further
// by the URL parser) or a name of letters, digits, "-", "_" and dots (an
// IPv4 address is one). A character beyond ASCII is left to IDNA, which
// refuses those no domain may hold.
bool IsTypedHost(std::u16string_view host) {
  if (host.starts_with(u'[')) {
    return host.size() > 2 && host.ends_with(u']') &&
           std::all_of(host.begin() + 1, host.end() - 1, [](char16_t c) {
             return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') ||
                    c == u':' || c == u'.';
           });
  }
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char16_t c) {
    return c >= 0x80 || IsAsciiLetter(c) || IsDigit(c) || c == u'-' || c == u'_' || c == u'.';
  });
}

// Whether `authority`, as typed, is a host with an optional port of digits,
// and no user: "a.example@b.example" is not the site it seems.
bool IsTypedAuthority(std::u16string_view authority) {
  const std::size_t bracket = authority.starts_with(u'[') ? authority.find(u']') : 0;
  if (bracket == std::u16string_view::npos) return false;
  const std::size_t colon = std::min(authority.find(u':', bracket), authority.size());
  const std::u16string_view port = authority.substr(colon);
  return IsTypedHost(authority.substr(0, colon)) &&
         (port.empty() || (port.size() > 1 && AllDigits(port.substr(1))));
}

// Whether `host`, a parsed URL's, is an IPv6 address or a name whose labels
// (in punycode) hold only letters, digits, "-" and "_", none empty but a
// final one after a trailing dot. What IDNA maps a typed character to
// ("！" to "!") is judged here.
bool IsHostOfLabels(std::string_view host) {
  if (host.starts_with('[')) return true;
  if (host.ends_with('.')) host.remove_suffix(1);
  std::size_t label = 0;
  for (std::size_t at = 0; at <= host.size(); ++at) {
    if (at == host.size() || host[at] == '.') {
      if (at == label) return false;
      label = at + 1;
      continue;
    }
    const char c = host[at];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  }
  return true;
}

// Returns the URL that `text` (trimmed) names as a site's address, or
// nothing where it names none.
std::optional<web::Url> SiteUrl(std::u16string_view text) {
  if (text.empty() || std::any_of(text.begin(), text.end(), BreaksAnAddress)) return std::nullopt;
  const std::optional<TypedAddress> typed = SplitScheme(text);
  if (!typed) return std::nullopt;
  const std::u16string_view after = typed->after_slashes;
  const std::size_t authority_end = std::min(after.find_first_of(kAfterAuthority), after.size());
  if (!IsTypedAuthority(after.substr(0, authority_end))) return std::nullopt;
  std::optional<web::Url> url = web::ParseUrl(typed->scheme + u"://" + std::u16string(after));
  if (!url || !web::IsCrawlable(*url) || !IsHostOfLabels(url->host)) return std::nullopt;
  return url;
}

std::u16string Widened(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

}  // namespace

StartAddress ParseStartAddress(std::u16string_view typed) {
  const std::u16string_view text = Trimmed(typed);
  const std::optional<web::Url> url = SiteUrl(text);
  if (!url) {
    return {.url = {},
            .refusal = tessarin::FillMarkers(texts::kNotSiteAddress, {std::u16string(text)})};
  }
  return {.url = url->HrefWithoutFragment(), .refusal = {}};
}

std::u16string SiteFileName(std::string_view start_url) {
  const std::optional<web::Url> url = web::ParseUrl(Widened(start_url));
  std::u16string name = url ? web::DisplayHost(url->host) : std::u16string(u"site");
  for (char16_t& c : name) {
    if (c < 0x20 || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos) {
      c = u'_';
    }
  }
  return name + u".txt";
}

std::optional<std::u16string> SiteNotFetchedText(const web::CrawlResult& result) {
  std::optional<std::string> failure = web::StartFailure(result, tessarin::Language::kRussian);
  if (!failure) return std::nullopt;
  if (!failure->ends_with('.')) *failure += '.';
  return tessarin::FillMarkers(texts::kSiteNotFetched, {tessarin::Utf16Text(*failure)});
}

std::optional<std::u16string> LimitReachedText(const web::CrawlResult& result,
                                               const web::CrawlOptions& options) {
  const auto decimal = [](std::size_t number) {
    return tessarin::DecimalText(static_cast<tessarin::LinkList::Index>(number));
  };
  switch (result.limit) {
    case web::CrawlLimit::kNone: break;
    case web::CrawlLimit::kPages:
      return tessarin::FillMarkers(texts::kPageLimitReached, {decimal(options.max_pages)});
    case web::CrawlLimit::kLinks:
      for (std::size_t i = result.pages.size(); i-- > 0;) {
        if (result.pages[i].problem != web::PageProblem::kLinkLimit) continue;
        return tessarin::FillMarkers(
            texts::kLinkLimitReached,
            {decimal(options.max_links),
             tessarin::Utf16Text(tessarin::ShownText(result.pages.UrlOf(i)))});
      }
      break;
  }
  return std::nullopt;
}

// ---- SiteCrawl ----

void SiteCrawl::Progress::Advanced(const web::CrawlCounts& counts) {
  {
    const std::lock_guard lock(crawl_.mutex_);
    crawl_.counts_ = counts;
    crawl_.news_ = true;
  }
  crawl_.changed_.notify_all();
}

SiteCrawl::SiteCrawl(std::unique_ptr<web::Fetcher> fetcher, web::CrawlOptions options)
    : fetcher_(std::move(fetcher)),
      worker_([this, options = std::move(options)]() mutable { Work(std::move(options)); }) {}

SiteCrawl::~SiteCrawl() {
  Stop();
  worker_.join();
}

void SiteCrawl::Work(web::CrawlOptions options) {
  web::CrawlResult result;
  std::exception_ptr error;
  try {
    result = web::Crawl(*fetcher_, options, progress_);
  } catch (...) {
    // Out of memory, most likely: TakeResult hands it to the window.
    error = std::current_exception();
  }
  // Here, not on the window's thread: a fetcher may wait for the requests
  // still under way as it goes, and the window handles events meanwhile.
  fetcher_.reset();
  {
    const std::lock_guard lock(mutex_);
    result_ = std::move(result);
    error_ = error;
    done_ = true;
  }
  changed_.notify_all();
}

web::CrawlCounts SiteCrawl::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [this] { return news_ || done_; });
  news_ = false;
  return counts_;
}

bool SiteCrawl::Done() const {
  const std::lock_guard lock(mutex_);
  return done_;
}

web::CrawlResult SiteCrawl::TakeResult() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
  if (error_) std::rethrow_exception(error_);
  return std::move(result_);
}

// ---- SiteCollection ----

// Holds the window in its busy state for as long as a crawl lasts.
class SiteCollection::Busy {
 public:
  Busy(SiteCollection& collection, SiteCrawl& crawl) : collection_(collection) {
    collection_.crawl_ = &crawl;
    collection_.closing_ = false;
    collection_.view_.SetRunning(true);
    collection_.view_.SetBusyCursor(true);
    collection_.view_.ShowProgress(1);
  }
  ~Busy() {
    collection_.view_.HideProgress();
    collection_.view_.SetBusyCursor(false);
    collection_.view_.SetRunning(false);
    collection_.crawl_ = nullptr;
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  SiteCollection& collection_;
};

SiteCollection::SiteCollection(CollectView& view, ListRun& run)
    : view_(view), run_(run), fetcher_maker_([] {
        web::FetchOptions options;
        options.user_agent = "Tessarin/" TESSARIN_VERSION;
        return web::MakeFetcher(options);
      }) {}

void SiteCollection::Run() {
  if (Running() || run_.Running()) return;
  const std::optional<std::u16string> typed = view_.AskSiteAddress();
  if (!typed) return;
  const StartAddress start = ParseStartAddress(*typed);
  if (start.url.empty()) {
    view_.ShowMessage(start.refusal);
    return;
  }
  const web::CrawlOptions options = CollectionOptions(start.url);
  web::CrawlResult result = Crawl(options);
  if (closing_) return;
  if (result.stopped && result.links.empty()) {
    view_.ShowMessage(texts::kStoppedWithoutLinks);
    return;
  }
  if (!result.stopped) {
    if (const std::optional<std::u16string> failure = SiteNotFetchedText(result)) {
      view_.ShowMessage(*failure);
      return;
    }
  }
  if (const std::optional<std::u16string> limit = LimitReachedText(result, options)) {
    view_.ShowMessage(*limit);
  }
  Save(start.url, std::move(result));
}

web::CrawlResult SiteCollection::Crawl(const web::CrawlOptions& options) {
  SiteCrawl crawl(fetcher_maker_(), options);
  const Busy busy(*this, crawl);
  while (!crawl.Done()) {
    ShowProgress(crawl.Wait(kEventInterval));
    view_.HandlePendingEvents();
  }
  ShowProgress(crawl.Wait(std::chrono::milliseconds(0)));  // the last counts
  return crawl.TakeResult();
}

void SiteCollection::ShowProgress(const web::CrawlCounts& counts) {
  // The bar's range is an int; a crawl takes far fewer pages than that.
  const auto clamp = [](std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, 1 << 30));
  };
  view_.ShowProgress(std::max(1, clamp(counts.pages_done + counts.pages_queued)));
  view_.SetProgressPosition(clamp(counts.pages_done));
}

void SiteCollection::Save(const std::string& start_url, web::CrawlResult result) {
  const std::optional<std::u16string> chosen = view_.AskSitePath(SiteFileName(start_url));
  if (!chosen) return;
  web::SiteLinks seen = web::SiteLinks::FromCrawl(result);
  CollectedSite site{.path = std::filesystem::absolute(view_.FilePath(*chosen)),
                     .links = std::move(result.links),
                     .seen = std::move(seen)};
  tessarin::ReplaceFileContent(site.path, tessarin::SiteListBytes(site.links));
  view_.SetSitePath(*chosen);
  run_.KnowCollectedSite(std::move(site));
}

bool SiteCollection::AskToStop() {
  if (!Running()) return false;
  if (crawl_->Stopping()) return true;
  // The question is answered with the pointer's own cursor.
  view_.SetBusyCursor(false);
  const bool stop = view_.AskYesNo(texts::kStopCollecting);
  view_.SetBusyCursor(true);
  if (!stop) return false;
  // The crawl may have ended while the question was open.
  if (crawl_ != nullptr) crawl_->Stop();
  return true;
}

bool SiteCollection::AskToStopForClosing() {
  if (!AskToStop()) return false;
  closing_ = true;
  return true;
}

}  // namespace tessarin::window
