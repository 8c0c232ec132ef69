// What the files of the URL parser share: the special schemes, the ASCII
// the parser reads, the percent-encode sets and the dot segments of a path.
#ifndef TESSARIN_WEB_SRC_URL_CHARACTERS_H_
#define TESSARIN_WEB_SRC_URL_CHARACTERS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tessarin/ascii.h"

namespace tessarin::web::url_parts {

// Where the parser reads past the input's end.
constexpr char32_t kEof = 0xFFFFFFFF;

struct SpecialScheme {
  std::string_view name;
  std::uint16_t default_port;
};
constexpr std::array<SpecialScheme, 5> kSpecialSchemes = {{
    {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}}};

// Returns the special scheme `scheme` names, or nullptr.
const SpecialScheme* FindSpecialScheme(std::string_view scheme);

// The percent-encode sets, each the one before it and more.
enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

// The ASCII characters each set encodes, by set and character: the C0
// controls and DEL, and the printable ones named. Looked up for every
// character of every URL.
using AsciiTable = std::array<bool, 128>;
inline constexpr auto kEncodedAscii = [] {
  constexpr std::string_view kSets[] = {"",      " \"<>`",     " \"#<>",
                                        " \"#<>'", " \"#<>?^`{}", " \"#<>?^`{}/:;=@[\\]|"};
  std::array<AsciiTable, std::size(kSets)> tables{};
  for (std::size_t set = 0; set < std::size(kSets); ++set) {
    for (std::size_t c = 0; c < 0x20; ++c) tables[set][c] = true;
    tables[set][0x7F] = true;
    for (const char c : kSets[set]) tables[set][static_cast<unsigned char>(c)] = true;
  }
  return tables;
}();

// Appends `ascii` to `out`, a unit a character.
void AppendNarrowed(std::string& out, std::u16string_view ascii);

// Appends `text` to `out`, each code point as UTF-8 with every byte
// percent-encoded where the code point is in `set`, and a lone surrogate as
// U+FFFD.
void AppendEncoded(std::string& out, std::u16string_view text, EncodeSet set);

bool EndsSegment(char32_t c);

// Appends the path segment that `text` starts with, up to its end (a slash,
// '?', '#' or the end of `text`), as AppendEncoded does with the path set;
// returns its length.
std::size_t AppendSegment(std::string& out, std::u16string_view text);

std::string Encoded(std::u16string_view text, EncodeSet set);

// Returns the length of the dot ('.', "%2e" or "%2E") that `segment` has
// at `at`, or 0.
template <class Char>
std::size_t DotAt(std::basic_string_view<Char> segment, std::size_t at) {
  if (at < segment.size() && segment[at] == '.') return 1;
  const bool encoded = at + 2 < segment.size() && segment[at] == '%' && segment[at + 1] == '2' &&
                       AsciiToLower(segment[at + 2]) == 'e';
  return encoded ? 3 : 0;
}

template <class Char>
bool IsSingleDot(std::basic_string_view<Char> segment) {
  const std::size_t dot = DotAt(segment, 0);
  return dot != 0 && dot == segment.size();
}

template <class Char>
bool IsDoubleDot(std::basic_string_view<Char> segment) {
  const std::size_t first = DotAt(segment, 0);
  const std::size_t second = first == 0 ? 0 : DotAt(segment, first);
  return second != 0 && first + second == segment.size();
}

}  // namespace tessarin::web::url_parts

#endif  // TESSARIN_WEB_SRC_URL_CHARACTERS_H_
