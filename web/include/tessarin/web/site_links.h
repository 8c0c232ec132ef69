// What a crawl saw of each line of the site list it made: where the link
// was found (the page), its rel and its anchor text, and whether it was ever
// followed. The report's site_* columns (SiteLinesSeen, report.h) and the
// window's details come from here.
//
//   const web::CrawlResult crawl = web::Crawl(...);
//   const web::SiteLinks seen = web::SiteLinks::FromCrawl(crawl);
//   if (const web::SiteLinkSeen* first = seen.First(line)) ... first->page ...
//
// Lines are numbered from 0, as in LinkList: line i of the site list is
// crawl.links[i], which is what tessarin-collect saves and what its --links
// table's site_line (from 1) names.
#ifndef TESSARIN_WEB_SITE_LINKS_H_
#define TESSARIN_WEB_SITE_LINKS_H_

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tessarin/link_list.h"
#include "tessarin/report.h"
#include "tessarin/web/crawler.h"

namespace tessarin::web {

// The first occurrence of a site line's link.
struct SiteLinkSeen {
  std::string page;       // UTF-8, the page's URL
  std::u16string rel;     // rel's tokens, lower case, joined by spaces
  std::u16string anchor;  // the link's text, as LinkOccurrence has it
  bool nofollow = false;  // of this occurrence
};

// The columns of the table of links that tessarin-collect --links saves,
// in their order: the page the link was found on (UTF-8), the link as the
// site list holds it (UTF-8), its site_line (from 1), rel, anchor, and
// whether it is nofollow.
inline constexpr std::array<std::string_view, 6> kLinksTableColumns = {
    "page", "link", "site_line", "rel", "anchor", "nofollow"};

// A links table that FromLinksTable cannot take; what() names the line
// (from 1) and the reason, in the process's language ("line 7: no site_line
// column").
class LinksTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SiteLinks final : public SiteLinesSeen {
 public:
  SiteLinks() = default;

  // From the crawl that made the site list.
  [[nodiscard]] static SiteLinks FromCrawl(const CrawlResult& result);

  // Whether nothing is known of any line.
  [[nodiscard]] bool Empty() const { return first_.empty(); }
  // How many lines the site list these were collected for has.
  [[nodiscard]] LinkList::Index Lines() const {
    return static_cast<LinkList::Index>(first_.size());
  }

  // The first occurrence of line `line`, or null when none is known (or
  // `line` is out of range).
  [[nodiscard]] const SiteLinkSeen* First(LinkList::Index line) const;
  // The same, as the report's columns show it.
  [[nodiscard]] std::optional<SiteLinkCells> FirstCells(LinkList::Index line) const override;
  // Whether some occurrence of line `line` is not nofollow. False when none
  // is known.
  [[nodiscard]] bool Followed(LinkList::Index line) const override;

  // From the table of links that tessarin-collect --links saved (CSV with
  // its byte-order mark, or JSON Lines: told by the first byte after any
  // byte-order mark, '{' for JSON Lines), for the site list `site` as loaded
  // with it. The columns are found by their names in the header (CSV) or
  // keys (JSON): page, link, site_line, rel, anchor and nofollow; others are
  // skipped. CSV quoting is undone, and the apostrophe written before a text
  // that begins with = + - @, a tab or a CR. A row whose site_line is empty
  // (null) is skipped. Throws LinksTableError for a table that cannot be
  // read, and for one not collected with `site`: a site_line beyond its
  // lines, or a link that is not that line's text, whole.
  [[nodiscard]] static SiteLinks FromLinksTable(std::string_view bytes, const LinkList& site);

  // Sets what is known of `line`, growing the lines to hold it; the first
  // occurrence set for a line stays its first. For readers of saved tables.
  void Add(LinkList::Index line, SiteLinkSeen seen);

 private:
  std::vector<SiteLinkSeen> first_;  // page empty: none known
  std::vector<bool> followed_;
};

}  // namespace tessarin::web

#endif  // TESSARIN_WEB_SITE_LINKS_H_
