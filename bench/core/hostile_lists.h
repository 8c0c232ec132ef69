// Lists made to cost the report's search the most for their size: expected
// entries that all end where one another end, in site lines that hold them
// at every other position.
#ifndef TESSARIN_BENCH_CORE_HOSTILE_LISTS_H_
#define TESSARIN_BENCH_CORE_HOSTILE_LISTS_H_

#include <cstdint>

#include "tessarin/link_list.h"

namespace tessarin::bench {

// kBounded: entries "a", "a.a", "a.a.a", ... (each occurrence whole);
// kInside: ".a", ".a.a", ... (each inside a longer name, so none is ever
// settled as whole).
enum class HostileShape { kBounded, kInside };

struct HostileLists {
  LinkList site, expected;
};

// Returns `entries` expected entries of `shape`, and `lines` site lines,
// each the longest line that is read.
HostileLists MakeHostileLists(HostileShape shape, std::int64_t entries, std::int64_t lines);

}  // namespace tessarin::bench

#endif  // TESSARIN_BENCH_CORE_HOSTILE_LISTS_H_
