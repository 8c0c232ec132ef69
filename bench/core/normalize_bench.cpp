// Normalising: each line reduced to its host.
#include "stages.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "list_pair.h"
#include "tessarin/link_list.h"
#include "tessarin/normalize.h"

namespace tessarin::bench {

namespace {

// A normalised line is either the line as loaded (its host part was empty)
// or a host part: no "/", no ";", no upper-case ASCII letter. Most generated
// lines change.
std::string CheckNormalised(const LinkList& raw, const LinkList& normal) {
  if (raw.Count() != normal.Count()) return "normalising changed the line count";
  LinkList::Index changed = 0;
  for (LinkList::Index i = 0; i < raw.Count(); ++i) {
    const std::u16string_view line = normal.View(i);
    if (line == raw.View(i)) continue;
    ++changed;
    const bool host_part = std::none_of(line.begin(), line.end(), [](char16_t c) {
      return c == u'/' || c == u';' || (c >= u'A' && c <= u'Z');
    });
    if (!host_part) return "line " + std::to_string(i) + " is not reduced to its host";
  }
  if (changed * 2 < raw.Count()) return "fewer than half of the lines changed";
  return "";
}

}  // namespace

// NormalizeList of both lists, each iteration on fresh copies of the loaded
// lists (copied outside the timing).
void BM_Normalise(benchmark::State& state, ListPair* lists) {
  if (Failed(state, CheckNormalised(lists->raw_site(), lists->site()) +
                        CheckNormalised(lists->raw_expected(), lists->expected()))) {
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    LinkList site = lists->raw_site();
    LinkList expected = lists->raw_expected();
    state.ResumeTiming();
    NormalizeList(site, kNoStep);
    NormalizeList(expected, kNoStep);
    benchmark::ClobberMemory();
    state.PauseTiming();  // the copies are freed outside the timing too
    site = LinkList();
    expected = LinkList();
    state.ResumeTiming();
  }
  CountInput(state, *lists);
}

}  // namespace tessarin::bench
