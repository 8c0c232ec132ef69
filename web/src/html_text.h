// What the reader of HTML links shares: the ASCII it acts on, the search
// for the units it stops at, and tables of names in any ASCII case.
#ifndef TESSARIN_WEB_SRC_HTML_TEXT_H_
#define TESSARIN_WEB_SRC_HTML_TEXT_H_

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tessarin/ascii.h"

namespace tessarin::web::html_parts {

// Returns whether `c` is among `set`, characters below 64 (a bit each).
constexpr bool IsAmong(char16_t c, std::uint64_t set) { return c < 64 && ((set >> c) & 1) != 0; }
inline constexpr std::uint64_t kWhite = 1ULL << u'\t' | 1ULL << u'\n' | 1ULL << u'\f' | 1ULL << u'\r' | 1ULL << u' ';
// What ends a tag's name, and an attribute's.
inline constexpr std::uint64_t kTagNameEnd = kWhite | 1ULL << u'/' | 1ULL << u'>';
inline constexpr std::uint64_t kAttributeNameEnd = kTagNameEnd | 1ULL << u'=';

inline bool IsWhite(char16_t c) { return IsAmong(c, kWhite); }

// Returns whether `text` is one of `names` (ASCII lower case) but for ASCII
// case.
template <std::size_t N>
bool IsOneOf(std::u16string_view text, const std::string_view (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names),
                     [text](std::string_view name) { return EqualsIgnoringAsciiCase(text, name); });
}

// Returns the position of the first `a` (or `b`, when kEither) in `text`
// from `from`, or the end: what the tokeniser reads past is most of a page.
template <bool kEither>
std::size_t FindUnit(std::u16string_view text, std::size_t from, char16_t a, char16_t b) {
#if defined(__SSE2__)
  // Sixteen units at a time, then eight.
  const __m128i first = _mm_set1_epi16(static_cast<short>(a));
  const __m128i second = _mm_set1_epi16(static_cast<short>(b));
  const auto found = [&](std::size_t at) {  // 0xFFFF where a unit is one sought
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i hits = _mm_cmpeq_epi16(units, first);
    return kEither ? _mm_or_si128(hits, _mm_cmpeq_epi16(units, second)) : hits;
  };
  for (; from + 16 <= text.size(); from += 16) {
    const int mask = _mm_movemask_epi8(_mm_packs_epi16(found(from), found(from + 8)));
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  if (from + 8 <= text.size()) {
    const int mask = _mm_movemask_epi8(found(from));
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    from += 8;
  }
#endif
  while (from < text.size() && text[from] != a && (!kEither || text[from] != b)) ++from;
  return from;
}

inline std::size_t FindEither(std::u16string_view text, std::size_t from, char16_t a, char16_t b) {
  return FindUnit<true>(text, from, a, b);
}

inline std::size_t Find(std::u16string_view text, std::size_t from, char16_t c) {
  return FindUnit<false>(text, from, c, c);
}

// Names of ASCII lower case, found by a name in any case among those of its
// length alone.
template <std::size_t N>
class NameTable {
 public:
  static constexpr std::size_t kLongest = 16;

  consteval explicit NameTable(const std::array<std::string_view, N>& names) : names_(names) {
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i].size() >= kLongest) throw "a name too long";
      ++first_[names[i].size() + 1];
    }
    for (std::size_t length = 1; length <= kLongest; ++length) first_[length] += first_[length - 1];
    std::array<std::size_t, kLongest + 1> filled = first_;
    for (std::size_t i = 0; i < N; ++i) order_[filled[names[i].size()]++] = i;
  }

  // Returns the index of `name` among the names, or N.
  [[nodiscard]] std::size_t Find(std::u16string_view name) const {
    if (name.size() >= kLongest) return N;
    for (std::size_t k = first_[name.size()]; k < first_[name.size() + 1]; ++k) {
      const std::string_view known = names_[order_[k]];
      if (std::equal(name.begin(), name.end(), known.begin(),
                     [](char16_t c, char lower) { return AsciiToLower(c) == static_cast<char16_t>(lower); })) {
        return order_[k];
      }
    }
    return N;
  }

 private:
  std::array<std::string_view, N> names_;
  std::array<std::size_t, N> order_{};  // the names' indices, shortest first
  std::array<std::size_t, kLongest + 1> first_{};  // where the names of each length start in order_
};

}  // namespace tessarin::web::html_parts

#endif  // TESSARIN_WEB_SRC_HTML_TEXT_H_
