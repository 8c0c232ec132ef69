// Reading code points out of UTF-16 and writing them as UTF-8 or UTF-16,
// telling well-formed UTF-8 from malformed and decoding it, and reading the
// bytes of UTF-16. A lone surrogate is read as a code point of its own (its
// unit's value), as the Unicode libraries do.
#ifndef TESSARIN_CORE_INTERNAL_UTF16_H_
#define TESSARIN_CORE_INTERNAL_UTF16_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "tessarin/big_buffer.h"

namespace tessarin::internal {

constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool IsLeadSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsTrailSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

constexpr char32_t FromSurrogates(char32_t lead, char32_t trail) {
  return 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00);
}

// Returns the code point that begins at unit `at` of `text` and moves `at`
// past it; `at` is before the end.
constexpr char32_t NextCodePoint(std::u16string_view text, std::size_t& at) {
  const char32_t unit = text[at++];
  if (IsLeadSurrogate(unit) && at < text.size() && IsTrailSurrogate(text[at])) {
    return FromSurrogates(unit, text[at++]);
  }
  return unit;
}

// Returns the code point that ends just before unit `at` of `text` and moves
// `at` back to its start; `at` is after the start.
constexpr char32_t PreviousCodePoint(std::u16string_view text, std::size_t& at) {
  const char32_t unit = text[--at];
  if (IsTrailSurrogate(unit) && at > 0 && IsLeadSurrogate(text[at - 1])) {
    return FromSurrogates(text[--at], unit);
  }
  return unit;
}

// Writes code point `c` (not a surrogate) at `out` in UTF-16, one unit or,
// beyond the Basic Multilingual Plane, a surrogate pair; returns how many
// units it wrote. `Unit` is char16_t, or wchar_t where that is UTF-16.
template <class Unit>
constexpr std::size_t WriteUtf16(char32_t c, Unit* out) {
  if (c < 0x10000) {
    out[0] = static_cast<Unit>(c);
    return 1;
  }
  out[0] = static_cast<Unit>(0xD800 + ((c - 0x10000) >> 10));
  out[1] = static_cast<Unit>(0xDC00 + ((c - 0x10000) & 0x3FF));
  return 2;
}

// Appends code point `c` (not a surrogate) in UTF-16.
inline void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
    return;
  }
  char16_t units[2];
  out.append(units, WriteUtf16(c, units));
}

// Appends code point `c` (not a surrogate) as UTF-8.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Appends `text` as UTF-8, each lone surrogate as U+FFFD.
inline void AppendUtf8(std::string& out, std::u16string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = NextCodePoint(text, at);
    AppendUtf8(out, IsSurrogate(c) ? U'\uFFFD' : c);
  }
}

// One step through UTF-8 bytes: a whole character, or the bytes that read as
// one U+FFFD (a byte that begins no sequence, or the longest start of one
// that breaks off).
struct Utf8Step {
  std::size_t length = 0;
  bool well_formed = false;
};

// Returns the step that begins at byte `at` of `bytes`; `at` is before the
// end.
constexpr Utf8Step NextUtf8Step(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  std::size_t taken = 1;
  while (taken < length && at + taken < bytes.size() &&
         byte(taken) >= (taken == 1 ? low : 0x80) && byte(taken) <= (taken == 1 ? high : 0xBF)) {
    ++taken;
  }
  return {taken, length > 0 && taken == length};
}

// Returns the code point of `bytes`, one well-formed UTF-8 character (a step
// that NextUtf8Step says is well formed).
constexpr char32_t DecodedUtf8(std::string_view bytes) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  if (bytes.size() == 1) return byte(0);
  constexpr unsigned kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t c = byte(0) & kLeadBits[bytes.size()];
  for (std::size_t k = 1; k < bytes.size(); ++k) c = (c << 6) | (byte(k) & 0x3F);
  return c;
}

// Appends the UTF-8 `bytes` in UTF-16, each malformed sequence (a step that
// NextUtf8Step says is malformed) as one U+FFFD, as DecodeListUtf8 reads
// them (utf8_decoding.h), alike on every platform, where DecodeUtf8
// (text_services.h) gives what the platform's decoder gives.
inline void AppendDecodedUtf8(std::u16string& out, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Step step = NextUtf8Step(bytes, at);
    AppendUtf16(out, step.well_formed ? DecodedUtf8(bytes.substr(at, step.length)) : U'\uFFFD');
    at += step.length;
  }
}

// Returns the UTF-16 `bytes`, big-endian or little-endian, as text, every
// unit as it is (lone surrogates too); an odd last byte is ignored.
inline TextBuffer DecodeUtf16Bytes(std::string_view bytes, bool big_endian) {
  TextBuffer text(bytes.size() / 2, u'\0');
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned first = data[2 * i];
    const unsigned second = data[2 * i + 1];
    text[i] = static_cast<char16_t>(big_endian ? (first << 8 | second) : (second << 8 | first));
  }
  return text;
}

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_INTERNAL_UTF16_H_
