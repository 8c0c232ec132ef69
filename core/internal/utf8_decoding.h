// Decoding UTF-8 bytes alike on every platform, as ICU reads them: each
// malformed sequence (a byte that begins no sequence, or the longest start
// of one that breaks off) as one U+FFFD, where the platforms' own decoders
// differ (Wine's MultiByteToWideChar among them). List files (list_file.h)
// and fetched pages are decoded so. Defined in utf8_decoding.cpp, with the
// steps that the decoding of a list in pieces takes too (list_pieces.h).
#ifndef TESSARIN_CORE_INTERNAL_UTF8_DECODING_H_
#define TESSARIN_CORE_INTERNAL_UTF8_DECODING_H_

#include <cstddef>
#include <string_view>

#include "tessarin/big_buffer.h"

namespace tessarin::internal {

// What UTF-8 bytes hold beyond ASCII: well-formed sequences of more than one
// byte, and malformed ones, each a run of bytes that reads as one U+FFFD (a
// byte that begins no sequence, or the longest start of one that breaks
// off), with the number of their bytes.
struct Utf8Tally {
  std::size_t multibyte = 0;
  std::size_t malformed = 0;
  std::size_t malformed_bytes = 0;

  Utf8Tally& operator+=(const Utf8Tally& other) {
    multibyte += other.multibyte;
    malformed += other.malformed;
    malformed_bytes += other.malformed_bytes;
    return *this;
  }
};

// Returns the UTF-8 `bytes` decoded whole, a U+0000 and what follows it
// too: each well-formed sequence as its character, each malformed one as
// U+FFFD (as ICU reads UTF-8, and ListDecoding). Sets `*tally`, when given,
// to the tally of the bytes before the first U+0000.
[[nodiscard]] TextBuffer DecodeListUtf8(std::string_view bytes, Utf8Tally* tally = nullptr);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_INTERNAL_UTF8_DECODING_H_
