// The straightforward classification: every expected entry tested against
// every site line in turn. Kept as the oracle that the fast search must agree
// with, never used by the program.
#ifndef TESSARIN_TESTS_SUPPORT_NESTED_SCAN_H_
#define TESSARIN_TESTS_SUPPORT_NESTED_SCAN_H_

#include <functional>
#include <string>
#include <vector>

#include "tessarin/classify.h"
#include "tessarin/link_list.h"

namespace tessarin::testing {

// Whether line i of `expected` is non-empty and occurs within some line of
// `site`, found line by line; a stand-in for FindExpected.
inline std::vector<bool> NestedScanFind(const LinkList& site, const LinkList& expected,
                                        const std::function<void()>& /*idle*/ = {}) {
  std::vector<bool> found(static_cast<std::size_t>(expected.Count()), false);
  for (LinkList::Index i = 0; i < expected.Count(); ++i) {
    const std::u16string e = expected.Get(i);
    for (LinkList::Index j = 0; !e.empty() && !found[i] && j < site.Count(); ++j) {
      found[i] = site.Get(j).find(e) != std::u16string::npos;
    }
  }
  return found;
}

template <class Step>
void NestedScanClassify(const LinkList& site, const LinkList& expected, LinkList& white,
                        LinkList& black, Step&& step) {
  const std::vector<bool> found = NestedScanFind(site, expected);
  for (LinkList::Index i = 0; i < expected.Count(); ++i) {
    const std::u16string e = expected.Get(i);
    if (!e.empty()) (found[i] ? white : black).Add(std::u16string(kResultPrefix) + e);
    step();
  }
}

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_SUPPORT_NESTED_SCAN_H_
