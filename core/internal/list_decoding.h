// Decoding the bytes of a list file in UTF-8 or UTF-16 and splitting its text
// into lines in one pass, in pieces on several threads at once. The pieces
// are cut after a line feed, which no longer character holds in either
// encoding; each is decoded into its own place in the list's buffer, with
// no copy to join them.
#ifndef TESSARIN_CORE_INTERNAL_LIST_DECODING_H_
#define TESSARIN_CORE_INTERNAL_LIST_DECODING_H_

#include <cstddef>
#include <string_view>

#include "grains.h"
#include "tessarin/link_list.h"
#include "utf8_decoding.h"

namespace tessarin::internal {

// The encodings that ListDecoding reads.
enum class PieceEncoding { kUtf8, kUtf16LittleEndian, kUtf16BigEndian };

struct ListDecoding {
  // The size of the pieces that DecodeList cuts: at least this many bytes,
  // the grain of decoding, so that a list of fewer bytes starts no thread.
  static constexpr std::size_t kSmallestPiece = kDecodeGrainBytes;

  // Returns the list that `bytes` (after any byte-order mark) hold in
  // `encoding`: LinkList::FromFileText of their decoded text (UTF-8 as
  // DecodeListUtf8 decodes it, an odd last byte of UTF-16 ignored), whatever
  // the pieces.
  // Decodes pieces of `piece_bytes` or a little more, each ending after a
  // line feed (or at the end), on up to ThreadsToUse(threads) threads. Sets
  // `*tally`, when given, to the tally of the UTF-8 bytes before the text's
  // end (its first U+0000).
  [[nodiscard]] static LinkList Decode(std::string_view bytes, PieceEncoding encoding,
                                       unsigned threads, std::size_t piece_bytes,
                                       Utf8Tally* tally = nullptr);

  // Returns LinkList::FromFileText(text): `text`, decoded already (from a code
  // page), split into lines in pieces of `piece_units` or a little more, on
  // up to ThreadsToUse(threads) threads. Takes the text over without copying
  // it.
  [[nodiscard]] static LinkList Split(TextBuffer text, unsigned threads, std::size_t piece_units);

 private:
  // Decode, or Split where `decoded` is given: `bytes` are then ignored, and
  // its units are taken for UTF-16 bytes in `encoding` and stay where they
  // are.
  [[nodiscard]] static LinkList Lines(std::string_view bytes, PieceEncoding encoding,
                                      unsigned threads, std::size_t piece_bytes, Utf8Tally* tally,
                                      TextBuffer* decoded);
};

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_INTERNAL_LIST_DECODING_H_
