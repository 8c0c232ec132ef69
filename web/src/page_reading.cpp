/*
 * Finds the links of fetched HTML pages and sorts them into pages of the site and external links,
 * on the caller's thread or on a pool of workers. Read handles a small page at once and queues a
 * larger one in waiting_; Work takes it from there, and both leave results in read_ for TakeRead
 * to collect. The mutex guards waiting_, read_, error_ and ending_, while the workers never touch
 * pending_.
 */
#include "page_reading.h"

#include <algorithm>
#include <exception>

#include "page_decoding.h"
#include "tessarin/web/html_links.h"
#include "text_services.h"

namespace tessarin::web::internal {
namespace {

// Compares whole tokens, case-sensitively, split at spaces alone: in "noopener nofollow" it tests
// units 0 to 7, then 9 to 16, and "nofollowed" would not match "nofollow".
bool HasToken(std::u16string_view tokens, std::u16string_view token) {
  for (std::size_t at = 0; at <= tokens.size();) {
    const std::size_t end = std::min(tokens.find(u' ', at), tokens.size());
    if (tokens.substr(at, end - at) == token) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

std::u16string Utf16(std::string_view text) {
  if (IsAscii(text)) return {text.begin(), text.end()};  // as UTF-8 decodes it
  const TextBuffer decoded = ::tessarin::internal::DecodeUtf8(text);
  return {decoded.begin(), decoded.end()};
}

std::optional<ReadLinks> ReadPageLinks(std::string_view body, std::string_view content_type,
                                       const Url& url, const Site& site) {
  const ContentType type = ParseContentType(content_type);
  // No value means "not HTML"; an HTML page without links gives an empty ReadLinks instead.
  if (!IsHtml(type.media_type)) return std::nullopt;
  PageLinks links = ExtractLinks(DecodePage(body, type.charset));
  const Url* base = &url;
  std::optional<Url> base_href;
  // The page's base may itself be relative, so it is resolved against the page's URL; one that
  // does not parse leaves that URL as the base.
  if (links.base_href && (base_href = ParseUrl(*links.base_href, &url))) base = &*base_href;
  const bool follow = !links.meta_nofollow;
  std::optional<ReadLinks> read(std::in_place);  // returned where it is made: no move
  ReadLinks& found = *read;
  std::size_t characters = 0;
  std::string href;  // each page's, in turn
  for (const PageLink& link : links.links) {
    std::optional<Url> resolved = ParseUrl(link.href, base);
    if (!resolved || !IsCrawlable(*resolved)) continue;
    resolved->fragment.reset();
    if (site.Takes(*resolved)) {
      // A nofollow page gives no site pages at all, while its external links are still kept,
      // marked nofollow below.
      if (!follow) continue;
      href.clear();
      resolved->AppendHrefWithoutFragment(href);
      found.pages.Add(href);
      characters += href.size();
      continue;
    }
    // The external lists are filled in step, one entry each per link, so that an index means the
    // same link in all of them.
    const std::string shown = resolved->Shown();
    found.external.Add(shown);
    found.rels.Add(link.rel);
    found.anchors.Add(link.anchor);
    // The rel and anchor count two bytes per UTF-16 unit: 20 bytes shown, a rel of 8 and an anchor
    // of 5 make 46.
    characters += shown.size() + 2 * (link.rel.size() + link.anchor.size());
    found.nofollow.push_back(!follow || HasToken(link.rel, u"nofollow"));
  }
  constexpr std::size_t kEach = 4;  // a string's start
  found.bytes = sizeof(ReadLinks) + characters +
                kEach * (found.pages.size() + 3 * found.external.size());
  return read;
}

PageReaders::PageReaders(const Site& site, unsigned threads) : site_(site) {
  for (unsigned k = 0; k < threads; ++k) threads_.emplace_back([this] { Work(); });
}

PageReaders::~PageReaders() {
  {
    // Setting the flag under the mutex keeps a worker from missing it between its test and its
    // sleep.
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PageReaders::Read(std::uint64_t item, std::string body, std::string content_type, Url url) {
  // With no threads every page is read here, and an exception goes straight to the caller before
  // anything is counted as pending.
  if (threads_.empty() || body.size() < kReadingGrain) {
    std::optional<ReadLinks> links = ReadPageLinks(body, content_type, url, site_);
    const std::lock_guard lock(mutex_);
    read_.emplace_back(item, std::move(links));
    ++pending_;
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    waiting_.push_back({item, std::move(body), std::move(content_type), std::move(url)});
  }
  ++pending_;
  work_ready_.notify_one();
}

std::vector<std::pair<std::uint64_t, std::optional<ReadLinks>>> PageReaders::TakeRead() {
  std::vector<std::pair<std::uint64_t, std::optional<ReadLinks>>> read;
  std::exception_ptr error;
  {
    const std::lock_guard lock(mutex_);
    read.swap(read_);
    error = std::exchange(error_, nullptr);
  }
  // Lowered before the rethrow, so the count stays in step with what was taken out of read_.
  pending_ -= read.size();
  if (error) std::rethrow_exception(error);
  return read;
}

void PageReaders::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
    // Tested before the queue, so pages still waiting at destruction are dropped; one already
    // being read is finished first.
    if (ending_) return;
    std::optional<Page> page(std::move(waiting_.front()));
    waiting_.pop_front();
    lock.unlock();
    const std::uint64_t item = page->item;
    std::optional<ReadLinks> links;
    std::exception_ptr error;
    // An exception leaving a thread would end the process, so it is carried to TakeRead.
    try {
      links = ReadPageLinks(page->body, page->content_type, page->url, site_);
    } catch (...) {
      error = std::current_exception();
    }
    page.reset();  // the body goes before the lock is taken again
    lock.lock();
    if (error && !error_) error_ = error;
    // A page that failed gets an entry too, without links; otherwise pending_ would never fall
    // back to zero.
    read_.emplace_back(item, std::move(links));
  }
}

}  // namespace tessarin::web::internal
