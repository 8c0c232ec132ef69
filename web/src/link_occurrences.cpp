/*
 * Stores link occurrences as compact records of indexes into shared page, rel and anchor strings,
 * and turns a record back into its strings when it is read.
 */
#include "tessarin/web/link_occurrences.h"

namespace tessarin::web {

LinkOccurrence LinkOccurrences::operator[](std::size_t i) const {
  const Record& record = records_[i];
  return {pages_[record.page], record.link, rels_.Strings()[record.rel],
          anchors_.Strings()[record.anchor], record.nofollow != 0};
}

void LinkOccurrences::Add(std::string_view page, std::size_t link, std::u16string_view rel,
                          std::u16string_view anchor, bool nofollow) {
  // Only the last page is compared, so a page's links should be added together; a page returned to
  // later is stored again.
  if (pages_.empty() || pages_.back() != page) pages_.Add(page);
  records_.push_back({static_cast<std::uint32_t>(pages_.size() - 1),
                      static_cast<std::uint32_t>(link),
                      static_cast<std::uint32_t>(rels_.Insert(rel).first), nofollow ? 1u : 0u,
                      static_cast<std::uint32_t>(anchors_.Insert(anchor).first)});
}

}  // namespace tessarin::web
