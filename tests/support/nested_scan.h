// The straightforward classification: every expected entry tested against
// every site line in turn. Kept as the oracle that the fast search must agree
// with, never used by the program.
#ifndef TESSARIN_TESTS_NESTED_SCAN_H_
#define TESSARIN_TESTS_NESTED_SCAN_H_

#include <string>

#include "tessarin/classify.h"
#include "tessarin/link_list.h"

namespace tessarin::testing {

template <class Step>
void NestedScanClassify(const LinkList& site, const LinkList& expected, LinkList& white,
                        LinkList& black, Step&& step) {
  for (LinkList::Index i = 0; i < expected.Count(); ++i) {
    const std::u16string e = expected.Get(i);
    bool found = false;
    for (LinkList::Index j = 0; !e.empty() && !found && j < site.Count(); ++j) {
      found = site.Get(j).find(e) != std::u16string::npos;
    }
    if (!e.empty()) (found ? white : black).Add(std::u16string(kResultPrefix) + e);
    step();
  }
}

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_NESTED_SCAN_H_
