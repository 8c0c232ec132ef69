// A processing run with another search in place of the fast one: how the
// benchmarks and the fuzz tests run the straightforward nested scan through
// everything else a run does.
#ifndef TESSARIN_CORE_INTERNAL_EXPECTED_SEARCH_H_
#define TESSARIN_CORE_INTERNAL_EXPECTED_SEARCH_H_

#include <functional>
#include <vector>

#include "tessarin/link_list.h"
#include "tessarin/process.h"

namespace tessarin::internal {

// Which expected lines occur within some site line (see FindExpected in
// classify.h, the search a run uses unless it is given another).
using ExpectedSearch = std::function<std::vector<bool>(
    const LinkList& site, const LinkList& expected, const std::function<void()>& idle)>;

// ProcessLists without a report, with `search` in place of the fast one.
[[nodiscard]] ResultLists ProcessLists(LinkList& site, LinkList& expected, RunProgress& progress,
                                       const ExpectedSearch& search);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_INTERNAL_EXPECTED_SEARCH_H_
