// A list's bytes in pieces, decoded one piece a thread (ListDecoding,
// list_decoding.cpp): what each piece holds and decoded to, the counting of
// its line breaks before it is decoded (line_breaks.cpp), and the steps of
// decoding that a piece and a whole text (DecodeListUtf8) share.
#ifndef TESSARIN_CORE_SRC_LIST_PIECES_H_
#define TESSARIN_CORE_SRC_LIST_PIECES_H_

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstddef>
#include <string_view>

#include "utf16.h"
#include "utf8_decoding.h"

namespace tessarin::internal {

inline constexpr char16_t kReplacementCharacter = u'\uFFFD';

// What one piece holds and what it decoded to.
struct DecodedPiece {
  std::size_t breaks = 0;    // its line breaks before the text's end
  bool ends_text = false;    // it holds the text's first U+0000
  std::size_t used = 0;      // the units of its lines
  std::size_t text_end = 0;  // where its text ends in the list's buffer
  Utf8Tally tally;           // UTF-8: before the U+0000, if any
};

// Counts the line breaks of bytes [begin, end) of the UTF-8 `in` into
// `piece`, before the first U+0000: CR LF, a lone CR and a lone LF each end
// a line.
void CountUtf8Breaks(const unsigned char* in, std::size_t begin, std::size_t end,
                     DecodedPiece& piece);
// Counts the line breaks of units [begin, end) of the UTF-16 `in`, big
// endian or not, as CountUtf8Breaks does.
void CountUtf16Breaks(const unsigned char* in, bool big_endian, std::size_t begin,
                      std::size_t end, DecodedPiece& piece);

// Returns a reader of unit `at` of the UTF-16 `bytes`.
inline auto Utf16Units(std::string_view bytes, bool big_endian) {
  return [in = reinterpret_cast<const unsigned char*>(bytes.data()), big_endian](std::size_t at) {
    const unsigned first = in[2 * at];
    const unsigned second = in[2 * at + 1];
    return static_cast<char16_t>(big_endian ? (first << 8 | second) : (second << 8 | first));
  };
}

#if defined(__SSE2__)
// Returns the 8 units of UTF-16 at `in`, in the machine's order.
inline __m128i LoadUnits(const unsigned char* in, bool big_endian) {
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  return big_endian ? _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8)) : units;
}
#endif

// Returns the code point of the well-formed UTF-8 sequence of `length` bytes
// at `in`.
inline char32_t CodePointOf(const unsigned char* in, std::size_t length) {
  switch (length) {
    case 2:
      return (in[0] & 0x1Fu) << 6 | (in[1] & 0x3Fu);
    case 3:
      return (in[0] & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu);
    default:
      return (in[0] & 0x07u) << 18 | (in[1] & 0x3Fu) << 12 | (in[2] & 0x3Fu) << 6 |
             (in[3] & 0x3Fu);
  }
}

// Decodes the UTF-8 sequence from 0x80 up that begins at byte `at` of
// `bytes` into text[out] on, as U+FFFD where it is malformed, and moves
// `out` past it; tallies it in `tally`. Returns its length in bytes, never
// less than the units it takes.
inline std::size_t DecodeSequence(std::string_view bytes, std::size_t at, char16_t* text,
                                  std::size_t& out, Utf8Tally& tally) {
  const Utf8Step step = NextUtf8Step(bytes, at);
  if (!step.well_formed) {
    text[out++] = kReplacementCharacter;
    ++tally.malformed;
    tally.malformed_bytes += step.length;
    return step.length;
  }
  const char32_t c =
      CodePointOf(reinterpret_cast<const unsigned char*>(bytes.data()) + at, step.length);
  out += WriteUtf16(c, text + out);
  ++tally.multibyte;
  return step.length;
}

#if defined(__SSE2__)
// Widens the 16 ASCII bytes of `chunk` to units at `out`.
inline void StoreAscii(__m128i chunk, char16_t* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, _mm_setzero_si128()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                   _mm_unpackhi_epi8(chunk, _mm_setzero_si128()));
}
#endif

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_LIST_PIECES_H_
