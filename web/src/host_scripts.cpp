#include "host_scripts.h"

#include <algorithm>
#include <iterator>

namespace tessarin::internal {
namespace {

// The script of the code points from `first` up to the next run's first.
struct ScriptRun {
  char32_t first;
  Script script;
};

struct CodePointRange {
  char32_t first, last;
};

#include "host_scripts.inc"

}  // namespace

Script ScriptOf(char32_t c) {
  if (c > 0x10FFFF) return Script::kUnknown;
  // The last run that begins at or before `c`; the first begins at 0.
  const auto after = std::upper_bound(std::begin(kScriptRuns), std::end(kScriptRuns), c,
                                      [](char32_t point, const ScriptRun& run) {
                                        return point < run.first;
                                      });
  return std::prev(after)->script;
}

bool IsNeverShown(char32_t c) {
  const auto range = std::lower_bound(std::begin(kNeverShown), std::end(kNeverShown), c,
                                      [](const CodePointRange& range, char32_t point) {
                                        return range.last < point;
                                      });
  return range != std::end(kNeverShown) && range->first <= c;
}

}  // namespace tessarin::internal
