// The search and the classification, and the nested scan they replace.
#include "stages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "list_pair.h"
#include "nested_scan.h"
#include "tessarin/classify.h"
#include "tessarin/link_list.h"

namespace tessarin::bench {

namespace {

LinkList::Index NonEmptyCount(const LinkList& list) {
  LinkList::Index count = 0;
  for (LinkList::Index i = 0; i < list.Count(); ++i) count += list.View(i).empty() ? 0 : 1;
  return count;
}

std::string CheckClassified(ListPair& lists, const LinkList& white, const LinkList& black) {
  if (white.Count() + black.Count() != NonEmptyCount(lists.expected())) {
    return "results do not hold one line per non-empty expected entry";
  }
  if (white.Count() == 0 || black.Count() == 0) return "one of the results is empty";
  return "";
}

}  // namespace

// The search alone: which expected entries occur in some site line.
void BM_FindExpected(benchmark::State& state, ListPair* lists) {
  const std::vector<bool> found = FindExpected(lists->site(), lists->expected());
  const auto found_count = std::count(found.begin(), found.end(), true);
  if (Failed(state, found_count == lists->white().Count()
                        ? ""
                        : "FindExpected disagrees with ClassifyLinks")) {
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindExpected(lists->site(), lists->expected()));
  }
  CountInput(state, *lists);
}

// ExpectedFinder: the part of the search that depends on the expected list
// and the site list's length alone (whatever it prepares before reading the
// site list's lines), checked against an empty site list.
void BM_SearchSetup(benchmark::State& state, ListPair* lists) {
  const LinkList no_site;
  const std::vector<bool> found = FindExpected(no_site, lists->expected());
  if (Failed(state, std::find(found.begin(), found.end(), true) == found.end()
                        ? ""
                        : "an entry was found in an empty site list")) {
    return;
  }
  // Prepared for a site list of the real one's length, as a run prepares it
  // (the table of the shallowest states grows with the site list).
  for (auto _ : state) {
    const ExpectedFinder finder(lists->expected(), lists->site().Count());
    benchmark::DoNotOptimize(&finder);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(lists->expected_bytes().size()));
}

// ClassifyLinks of the normalised lists: the search and the result lists.
void BM_Classify(benchmark::State& state, ListPair* lists) {
  if (Failed(state, CheckClassified(*lists, lists->white(), lists->black()))) return;
  for (auto _ : state) {
    LinkList white, black;
    ClassifyLinks(lists->site(), lists->expected(), white, black, kNoStep);
    benchmark::DoNotOptimize(white);
    benchmark::DoNotOptimize(black);
  }
  CountInput(state, *lists);
}

// The nested scan that the fast search replaces, on the same lists; its
// results must be the fast search's exactly.
void BM_NestedScan(benchmark::State& state, ListPair* lists) {
  const auto classify = [&](LinkList& white, LinkList& black) {
    testing::NestedScanClassify(lists->site(), lists->expected(), white, black, kNoStep);
  };
  {
    LinkList white, black;
    classify(white, black);
    if (Failed(state, white == lists->white() && black == lists->black()
                          ? ""
                          : "the nested scan disagrees with ClassifyLinks")) {
      return;
    }
  }
  for (auto _ : state) {
    LinkList white, black;
    classify(white, black);
    benchmark::DoNotOptimize(white);
  }
  CountInput(state, *lists);
}

}  // namespace tessarin::bench
