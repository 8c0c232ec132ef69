// Reading a page for its links, told apart by the hosts of the site
// (site_scope.h): the crawl's share of work that needs no state of its own,
// done on threads beside the one that fetches and queues.
//
//   const Site site(start_urls, subdomains);
//   PageReaders readers(site, 2);
//   readers.Read(7, std::move(response.body), response.content_type, page_url);
//   for (auto& [item, links] : readers.TakeRead()) ... links.pages ...
#ifndef TESSARIN_WEB_INTERNAL_PAGE_READING_H_
#define TESSARIN_WEB_INTERNAL_PAGE_READING_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tessarin/string_list.h"
#include "site_scope.h"
#include "tessarin/web/url.h"

namespace tessarin::web::internal {

// Returns `text` (UTF-8, as URLs come from the command line, robots.txt,
// sitemaps and headers) as UTF-16, as ParseUrl takes it; malformed bytes
// read as U+FFFD.
[[nodiscard]] std::u16string Utf16(std::string_view text);

// What a page links to, resolved against it and its <base href>, in a few
// blocks: a page read on one thread is taken apart on another, and each
// allocation freed there costs.
struct ReadLinks {
  // The site's pages it links to, to follow (none when its meta robots
  // says nofollow): their URLs without fragment, as fetched.
  StringList pages;
  // Its links to other hosts, in the order found: each resolved, without
  // fragment, as Url::Shown writes it; its rel and anchor (as PageLink has
  // them); and whether rel or the page's meta robots says nofollow.
  StringList external;
  U16StringList rels;
  U16StringList anchors;
  std::vector<bool> nofollow;
  std::size_t bytes = 0;  // about what this holds in memory
};

// Returns the links of the page at `url` with `body` and `content_type`;
// nothing when it is no HTML.
[[nodiscard]] std::optional<ReadLinks> ReadPageLinks(std::string_view body,
                                                     std::string_view content_type,
                                                     const Url& url, const Site& site);

// The least body worth handing to a reader: a smaller page is read where it
// came, in less time than handing it over costs the crawl's thread
// (bench/collector: pages of 1 and 6 KB, its tree and docs sites, crawl
// faster read there; pages of a megabyte, its many-links site, beside it).
inline constexpr std::size_t kReadingGrain = std::size_t{64} << 10;

// Pages read on threads of their own, in any order; their owner puts the
// results back in its order.
class PageReaders {
 public:
  // `threads` readers for `site`, which must outlive them; with none, every
  // page is read on the calling thread.
  PageReaders(const Site& site, unsigned threads);
  // Stops the readers; pages not read yet are dropped.
  ~PageReaders();
  PageReaders(const PageReaders&) = delete;
  PageReaders& operator=(const PageReaders&) = delete;

  // Reads the page of item `item`, whose answer had `body` and
  // `content_type`, at `url`: on a reader, or on the calling thread when
  // there is none or the page is too small to pay for the handing over
  // (below kReadingGrain bytes).
  void Read(std::uint64_t item, std::string body, std::string content_type, Url url);
  // Returns the pages read since the last call: each item's links, or
  // nothing for a page that is no HTML. Throws what a reader threw (a lack
  // of memory), once.
  [[nodiscard]] std::vector<std::pair<std::uint64_t, std::optional<ReadLinks>>> TakeRead();
  // Returns how many pages given to Read have not been taken back yet.
  [[nodiscard]] std::size_t Pending() const { return pending_; }

 private:
  struct Page {
    std::uint64_t item;
    std::string body;
    std::string content_type;
    Url url;
  };

  void Work();

  const Site& site_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<Page> waiting_;
  std::vector<std::pair<std::uint64_t, std::optional<ReadLinks>>> read_;
  std::exception_ptr error_;
  bool ending_ = false;
  std::size_t pending_ = 0;  // the owner's thread's alone
  std::vector<std::thread> threads_;
};

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_INTERNAL_PAGE_READING_H_
