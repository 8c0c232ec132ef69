/*
 * Keeps, for each line of a link list, the first occurrence a crawl found and whether at least one
 * occurrence lacked nofollow. FromCrawl passes the occurrences in order to Add, which fills two
 * arrays indexed by line; the lookups read them and accept an index out of range.
 */
#include "tessarin/web/site_links.h"

#include <string>
#include <utility>

namespace tessarin::web {

SiteLinks SiteLinks::FromCrawl(const CrawlResult& result) {
  SiteLinks seen;
  seen.first_.resize(result.links.size());
  seen.followed_.resize(result.links.size());
  for (std::size_t i = 0; i < result.occurrences.size(); ++i) {
    const LinkOccurrence found = result.occurrences[i];
    seen.Add(static_cast<LinkList::Index>(found.link),
             {std::string(found.page), std::u16string(found.rel), std::u16string(found.anchor),
              found.nofollow});
  }
  return seen;
}

const SiteLinkSeen* SiteLinks::First(LinkList::Index line) const {
  if (line < 0 || static_cast<std::size_t>(line) >= first_.size()) return nullptr;
  const SiteLinkSeen& seen = first_[static_cast<std::size_t>(line)];
  // An empty page marks a line not seen yet, which is why Add drops records without a page.
  return seen.page.empty() ? nullptr : &seen;
}

std::optional<SiteLinkCells> SiteLinks::FirstCells(LinkList::Index line) const {
  const SiteLinkSeen* first = First(line);
  if (first == nullptr) return std::nullopt;
  return SiteLinkCells{first->page, first->rel, first->anchor};
}

bool SiteLinks::Followed(LinkList::Index line) const {
  return line >= 0 && static_cast<std::size_t>(line) < followed_.size() &&
         followed_[static_cast<std::size_t>(line)];
}

void SiteLinks::Add(LinkList::Index line, SiteLinkSeen seen) {
  if (line < 0 || seen.page.empty()) return;
  const auto at = static_cast<std::size_t>(line);
  if (at >= first_.size()) {
    first_.resize(at + 1);
    followed_.resize(at + 1);
  }
  // Tracked apart from the first occurrence: nofollow first and a plain link later still gives
  // true.
  if (!seen.nofollow) followed_[at] = true;
  if (first_[at].page.empty()) first_[at] = std::move(seen);
}

}  // namespace tessarin::web
