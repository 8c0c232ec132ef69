// The line breaks of each piece of a list, counted before it is decoded,
// for its lines' place in the list.
#include "list_pieces.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>

namespace tessarin::internal {
namespace {

// Counts the line breaks of units [begin, end) that `unit_at` reads, before
// the first U+0000, into `piece`; `after_cr`: a CR stands before `begin`.
template <class UnitAt>
void CountBreaks(UnitAt unit_at, std::size_t begin, std::size_t end, bool after_cr,
                 DecodedPiece& piece) {
  for (std::size_t at = begin; at < end; ++at) {
    const char16_t unit = unit_at(at);
    if (unit == 0) {
      piece.ends_text = true;
      return;
    }
    piece.breaks += unit == u'\r' || (unit == u'\n' && !after_cr);
    after_cr = unit == u'\r';
  }
}

#if defined(__SSE2__)
// Returns the sum of the 16 bytes of `counts`.
std::size_t SumOfBytes(__m128i counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
}
#endif

#if defined(__SSE2__)
// Returns the sum of the 8 16-bit lanes of `counts`.
std::size_t SumOfUnits(__m128i counts) {
  const __m128i sums = _mm_madd_epi16(counts, _mm_set1_epi16(1));
  alignas(16) std::int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
  return static_cast<std::size_t>(lanes[0]) + static_cast<std::size_t>(lanes[1]) +
         static_cast<std::size_t>(lanes[2]) + static_cast<std::size_t>(lanes[3]);
}
#endif


}  // namespace

// In UTF-8 every CR, LF and U+0000 is that byte.
void CountUtf8Breaks(const unsigned char* in, std::size_t begin, std::size_t end,
                     DecodedPiece& piece) {
  const auto byte_at = [in](std::size_t at) { return static_cast<char16_t>(in[at]); };
  std::size_t at = begin;
#if defined(__SSE2__)
  // Sixteen bytes at a time, each with the byte before it: an LF breaks a
  // line unless a CR stands before it. The counts add up in bytes, emptied
  // before they overflow.
  if (at == end) return;
  CountBreaks(byte_at, at, at + 1, false, piece);  // the first, with no byte before it
  if (piece.ends_text) return;
  ++at;
  __m128i counts = _mm_setzero_si128();
  for (unsigned rounds = 0; at + 16 <= end; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at - 1));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())) != 0) break;
    const __m128i breaks =
        _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')),
                     _mm_andnot_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('\r')),
                                      _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))));
    counts = _mm_sub_epi8(counts, breaks);  // a break compares as -1
    if (++rounds == 255) {
      piece.breaks += SumOfBytes(counts);
      counts = _mm_setzero_si128();
      rounds = 0;
    }
  }
  piece.breaks += SumOfBytes(counts);
#endif
  CountBreaks(byte_at, at, end, at > begin && in[at - 1] == '\r', piece);
}

void CountUtf16Breaks(const unsigned char* in, bool big_endian, std::size_t begin,
                      std::size_t end, DecodedPiece& piece) {
  const auto unit_at = Utf16Units(
      std::string_view(reinterpret_cast<const char*>(in), 2 * end), big_endian);
  std::size_t at = begin;
#if defined(__SSE2__)
  // Eight units at a time, each with the unit before it, as in UTF-8.
  if (at == end) return;
  CountBreaks(unit_at, at, at + 1, false, piece);  // the first, with no unit before it
  if (piece.ends_text) return;
  ++at;
  __m128i counts = _mm_setzero_si128();
  for (unsigned rounds = 0; at + 8 <= end; at += 8) {
    const __m128i units = LoadUnits(in + 2 * at, big_endian);
    const __m128i before = LoadUnits(in + 2 * at - 2, big_endian);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_setzero_si128())) != 0) break;
    const __m128i breaks =
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('\r')),
                     _mm_andnot_si128(_mm_cmpeq_epi16(before, _mm_set1_epi16('\r')),
                                      _mm_cmpeq_epi16(units, _mm_set1_epi16('\n'))));
    counts = _mm_sub_epi16(counts, breaks);  // a break compares as -1
    if (++rounds == 32767) {
      piece.breaks += SumOfUnits(counts);
      counts = _mm_setzero_si128();
      rounds = 0;
    }
  }
  piece.breaks += SumOfUnits(counts);
#endif
  CountBreaks(unit_at, at, end, at > begin && unit_at(at - 1) == u'\r', piece);
}

}  // namespace tessarin::internal
