// Reduction of a list line to the part of a link that names its site:
//
//   NormalizeLink(u"HTTP://Shop.Example.Org/Page.html")  // u"shop.example.org"
#ifndef TESSARIN_NORMALIZE_H_
#define TESSARIN_NORMALIZE_H_

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "tessarin/link_list.h"

namespace tessarin {

// Returns `source` with every occurrence of `pattern` replaced by
// `replacement`, found from left to right without overlap; text that a
// replacement brings in is never searched again. An empty pattern never occurs.
[[nodiscard]] std::u16string ReplaceAll(std::u16string_view source, std::u16string_view pattern,
                                        std::u16string_view replacement);

// Returns the normalised form of one list line, possibly empty: lower-cased
// (each UTF-16 code unit by its simple Unicode mapping), every "http://" and
// then every "https://" removed, backslashes turned into slashes, and cut
// before the first "/" and then before the first ";".
[[nodiscard]] std::u16string NormalizeLink(std::u16string_view line);

// NormalizeLink into `out`, reusing its storage.
void NormalizeLinkInto(std::u16string_view line, std::u16string& out);

// Rewrites every line of `list` with its normalised form, in place. A line
// whose normalised form is empty is left exactly as it was; one whose form
// holds CR LF (only a line with a lone CR and a lone LF can give one) stays
// one line. The count never changes.
//
// Up to `threads` threads (0: one per core) rewrite the lines, each its own
// share, with the same result whatever their number. `step`, when set, is
// called on the calling thread only, once for each line, as lines are done.
void NormalizeList(LinkList& list, const std::function<void()>& step = {},
                   unsigned threads = 1);

// Returns the lines of `list` as NormalizeList rewrites them, in a new list
// whose text ends with a line break, leaving `list` as it is; a line whose
// normalised form is empty comes whole, as LinkList::WholeView gives it.
// Threads and `step` as for NormalizeList.
[[nodiscard]] LinkList NormalizedList(const LinkList& list, const std::function<void()>& step = {},
                                      unsigned threads = 1);

}  // namespace tessarin

#endif  // TESSARIN_NORMALIZE_H_
