// The occurrences of a crawl's external links (CrawlResult::occurrences):
// where each link was found, with its rel, its anchor and whether it is
// nofollow, kept small, as a crawl of many pages finds millions.
#ifndef TESSARIN_WEB_LINK_OCCURRENCES_H_
#define TESSARIN_WEB_LINK_OCCURRENCES_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "tessarin/string_list.h"

namespace tessarin::web {

// One <a> or <area> of a page that links outside the site, as
// LinkOccurrences hands it out: its texts view the store, and stay valid as
// long as it does.
struct LinkOccurrence {
  std::string_view page;       // the page's URL (after its redirects), without fragment
  std::size_t link = 0;        // the link resolved, without fragment: its index in the links
  std::u16string_view rel;     // rel's tokens, lower case, joined by spaces
  std::u16string_view anchor;  // the text (or an image's alt), as PageLink has it
  // Whether rel holds "nofollow" or the page's meta robots says nofollow.
  bool nofollow = false;
};

// Every occurrence of an external link, in the order found. A crawl of many
// pages finds millions, so each is kept in 16 bytes: its page, rel and
// anchor as numbers in tables of the distinct ones.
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
    std::uint32_t rel : 31;
    std::uint32_t nofollow : 1;
    std::uint32_t anchor;
  };

  std::deque<Record> records_;  // deque: no copy of them all as they grow
  StringList pages_;
  U16StringSet rels_;
  U16StringSet anchors_;  // menus and footers repeat theirs on every page
};

}  // namespace tessarin::web

#endif  // TESSARIN_WEB_LINK_OCCURRENCES_H_
