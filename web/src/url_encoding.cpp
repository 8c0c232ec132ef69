// Percent-encoding: the runs of a URL's parts copied as they are, every
// other code point as UTF-8, byte by byte.
#include <string>
#include <string_view>

#include "url_characters.h"
#include "utf16.h"

namespace tessarin::web::url_parts {
namespace {

// Appends `text` to `out` up to its first unit that `stops` (or its end),
// each code point as UTF-8 with every byte percent-encoded where the code
// point is in an encode set, and a lone surrogate as U+FFFD; returns the
// units taken. `breaks` is the ASCII that the set encodes or that stops
// (every code point beyond ASCII the set encodes): the runs between them
// are copied whole.
template <class Stops>
std::size_t AppendEncodedUntil(std::string& out, std::u16string_view text,
                               const AsciiTable& breaks, Stops stops) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char16_t* const units = text.data();
  const std::size_t size = text.size();
  std::size_t at = 0;
  while (at < size) {
    std::size_t end = at;
    while (end < size && units[end] < 0x80 && !breaks[units[end]]) ++end;
    AppendNarrowed(out, text.substr(at, end - at));
    at = end;
    if (at == size || stops(text[at])) return at;
    const char32_t c = ::tessarin::internal::NextCodePoint(text, at);  // one `set` encodes
    std::string bytes;
    ::tessarin::internal::AppendUtf8(bytes, ::tessarin::internal::IsSurrogate(c) ? U'\uFFFD' : c);
    for (const char byte : bytes) {
      const auto value = static_cast<unsigned char>(byte);
      out += {'%', kHex[value >> 4], kHex[value & 0xF]};
    }
  }
  return at;
}

}  // namespace

void AppendNarrowed(std::string& out, std::u16string_view ascii) {
  const std::size_t old_size = out.size();
  out.resize(old_size + ascii.size());
  char* const copied = out.data() + old_size;
  for (std::size_t k = 0; k < ascii.size(); ++k) copied[k] = static_cast<char>(ascii[k]);
}

void AppendEncoded(std::string& out, std::u16string_view text, EncodeSet set) {
  AppendEncodedUntil(out, text, kEncodedAscii[static_cast<std::size_t>(set)],
                     [](char16_t) { return false; });
}

bool EndsSegment(char32_t c) { return c == '/' || c == '\\' || c == '?' || c == '#'; }

// What ends a run of a path segment: the path set and the segment's ends.
constexpr AsciiTable kSegmentBreaks = [] {
  AsciiTable breaks = kEncodedAscii[static_cast<std::size_t>(EncodeSet::kPath)];
  breaks['/'] = breaks['\\'] = breaks['?'] = breaks['#'] = true;
  return breaks;
}();

std::size_t AppendSegment(std::string& out, std::u16string_view text) {
  return AppendEncodedUntil(out, text, kSegmentBreaks, EndsSegment);
}

std::string Encoded(std::u16string_view text, EncodeSet set) {
  std::string out;
  AppendEncoded(out, text, set);
  return out;
}

}  // namespace tessarin::web::url_parts
