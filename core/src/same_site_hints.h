// The report's same-site hint (report.cpp): which unexplained entries have
// a registrable domain that the host of some site line has too.
#ifndef TESSARIN_CORE_SRC_SAME_SITE_HINTS_H_
#define TESSARIN_CORE_SRC_SAME_SITE_HINTS_H_

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "tessarin/link_list.h"
#include "tessarin/report.h"

namespace tessarin::internal {

// Returns the same-site hints for the rows of `unexplained`: for each row
// whose entry has a registrable domain that some line of `site` has in its
// host too (both without a port, compared in their ASCII form), the row and
// the first such line, in the order of the lines. The lines whose host may
// end in a domain looked for are picked out on up to `threads` threads,
// calling `idle` (when set) between ranges of lines; only those few are
// then taken in order, and the public suffix list asked about them.
[[nodiscard]] std::vector<std::pair<std::size_t, LinkList::Index>> SameSiteHints(
    const LinkList& site, const ReportRows& rows, const std::vector<std::size_t>& unexplained,
    const std::function<void()>& idle, unsigned threads);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_SAME_SITE_HINTS_H_
