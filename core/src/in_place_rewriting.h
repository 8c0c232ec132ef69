// Rewriting the lines of a LinkList in place, from several threads at once:
// what the core's normalisation does to a list it owns.
#ifndef TESSARIN_CORE_SRC_IN_PLACE_REWRITING_H_
#define TESSARIN_CORE_SRC_IN_PLACE_REWRITING_H_

#include <cstddef>
#include <string_view>

#include "tessarin/link_list.h"

namespace tessarin::internal {

struct InPlaceRewriting {
  // Rewrites line `i` of `list` with `s` in the line's own storage, as
  // LinkList::Put does with a replacement no longer than the line, but keeps
  // it one line even if `s` holds CR LF; throws std::invalid_argument when
  // `s` is longer than the line. Unlike Put, it leaves the list's account of
  // unused room alone and returns the units it frees, for NoteFreed once the
  // rewriting is done: calls for different lines touch no common memory, so
  // that several threads may make them at once.
  static std::size_t ShortenInPlace(LinkList& list, LinkList::Index i, std::u16string_view s);
  // Adds `units` freed by ShortenInPlace to the account of unused room of
  // `list`.
  static void NoteFreed(LinkList& list, std::size_t units) { list.unused_ += units; }
};

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_IN_PLACE_REWRITING_H_
