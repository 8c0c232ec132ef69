// The plain URLs, resolved without the parser's states (see url_plain.h).
#include "url_plain.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "url_characters.h"
#include "url_host.h"

namespace tessarin::web::url_parts {
namespace {

// What a character of such a reference's path is: kPlain where the path
// set leaves it as it is.
enum PathCharacter : std::uint8_t { kPlain, kSlash, kColon, kQuestionMark, kHash, kNotPlain };
constexpr auto kPathCharacters = [] {
  std::array<PathCharacter, 128> kinds{};
  for (std::size_t c = 0; c < kinds.size(); ++c) {
    kinds[c] = kEncodedAscii[static_cast<std::size_t>(EncodeSet::kPath)][c] ? kNotPlain : kPlain;
  }
  kinds['/'] = kSlash;
  kinds[':'] = kColon;
  kinds['?'] = kQuestionMark;
  kinds['#'] = kHash;
  kinds['\\'] = kNotPlain;
  return kinds;
}();

PathCharacter PathCharacterOf(char16_t c) { return c < 0x80 ? kPathCharacters[c] : kNotPlain; }

// The ASCII characters a query or a fragment of such a reference may hold.
constexpr AsciiTable PlainIn(EncodeSet set, std::string_view more_breaks) {
  AsciiTable plain{};
  for (std::size_t c = 0; c < plain.size(); ++c) plain[c] = !kEncodedAscii[static_cast<std::size_t>(set)][c];
  for (const char c : more_breaks) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}
constexpr AsciiTable kPlainInQuery = PlainIn(EncodeSet::kSpecialQuery, "#");
constexpr AsciiTable kPlainInFragment = PlainIn(EncodeSet::kFragment, "");

bool IsPlain(char16_t c, const AsciiTable& plain) { return c < 0x80 && plain[c]; }

// Whether a segment of such a reference's path is a dot segment.
bool IsDotSegment(std::u16string_view segment) {
  return !segment.empty() && (segment[0] == '.' || segment[0] == '%') &&
         (IsSingleDot(segment) || IsDoubleDot(segment));
}

// Where a plain path, query and fragment end in such a URL: the path is
// the input from where it starts to path_end, a query follows where
// path_end < query_end, a fragment where query_end < the input's end.
struct PlainTail {
  std::size_t path_end = 0;
  std::size_t query_end = 0;
};

// Reads the path that starts `input` at `from` (from the root, or, for a
// relative reference, where a ':' in its first segment could end a scheme),
// and the query and fragment after it; nothing where they are not plain.
std::optional<PlainTail> ReadPlainTail(std::u16string_view input, std::size_t from, bool from_root) {
  // The path: segments between slashes.
  std::size_t at = from, segment = from;
  for (; at < input.size(); ++at) {
    const PathCharacter kind = PathCharacterOf(input[at]);
    if (kind == kPlain) continue;
    if (kind == kSlash) {
      if (IsDotSegment(input.substr(segment, at - segment))) return std::nullopt;
      segment = at + 1;
      continue;
    }
    if (kind == kNotPlain || (kind == kColon && !from_root && segment == from)) {
      return std::nullopt;  // to encode, or maybe a scheme's end
    }
    if (kind != kColon) break;  // '?' or '#'
  }
  if (IsDotSegment(input.substr(segment, at - segment))) return std::nullopt;
  PlainTail tail{at, at};
  if (at < input.size() && input[at] == '?') {
    while (++at < input.size() && input[at] != '#') {
      if (!IsPlain(input[at], kPlainInQuery)) return std::nullopt;
    }
    tail.query_end = at;
  }
  while (++at < input.size()) {
    if (!IsPlain(input[at], kPlainInFragment)) return std::nullopt;
  }
  return tail;
}

// Sets the query and fragment of `url` from `input` as `tail` says.
void TakeQueryAndFragment(std::u16string_view input, const PlainTail& tail, Url& url) {
  if (tail.path_end < tail.query_end) {
    AppendNarrowed(url.query.emplace(), input.substr(tail.path_end + 1, tail.query_end - tail.path_end - 1));
  }
  if (tail.query_end < input.size()) AppendNarrowed(url.fragment.emplace(), input.substr(tail.query_end + 1));
}

}  // namespace

bool ResolvePlainReference(std::u16string_view input, const Url& base, Url& url) {
  if (input.empty()) return false;
  const bool from_root = input[0] == '/';
  if (from_root && input.size() > 1 && (input[1] == '/' || input[1] == '\\')) return false;
  const std::optional<PlainTail> tail = ReadPlainTail(input, 0, from_root);
  if (!tail) return false;
  url.scheme = base.scheme;
  if (!base.username.empty()) url.username = base.username;
  if (!base.password.empty()) url.password = base.password;
  url.host = base.host;
  url.port = base.port;
  const std::u16string_view path = input.substr(0, tail->path_end);
  if (path.empty()) {
    url.path = base.path;
    if (tail->query_end == 0) url.query = base.query;  // a fragment alone
  } else if (from_root) {
    AppendNarrowed(url.path, path);
  } else {
    // The base's path but its last segment, and this one.
    url.path.assign(base.path, 0, std::min(base.path.rfind('/'), base.path.size()));
    url.path += '/';
    AppendNarrowed(url.path, path);
  }
  TakeQueryAndFragment(input, *tail, url);
  return true;
}

bool ParsePlainAbsolute(std::u16string_view input, Url& url) {
  std::size_t at = 0;
  while (at < input.size() && input[at] >= 'a' && input[at] <= 'z') ++at;
  if (input.substr(at, 3) != u"://") return false;
  std::string scheme(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(at));
  const SpecialScheme* special = FindSpecialScheme(scheme);
  if (special == nullptr) return false;
  // The host, up to the port or the authority's end.
  const std::size_t host_start = at + 3;
  for (at = host_start; at < input.size(); ++at) {
    const char16_t c = input[at];
    if (c == ':' || c == '/' || c == '?' || c == '#') break;
  }
  std::optional<std::string> host = PlainHost(input.substr(host_start, at - host_start));
  if (!host || host->empty()) return false;  // '@', '\\' and the like are not plain
  std::optional<std::uint16_t> port;
  if (at < input.size() && input[at] == ':') {
    const std::size_t digits = ++at;
    std::uint32_t value = 0;
    for (; at < input.size() && IsAsciiDigit(input[at]); ++at) {
      value = value * 10 + (input[at] - '0');
      if (value > 65535) return false;
    }
    if (at < input.size() && input[at] != '/' && input[at] != '?' && input[at] != '#') return false;
    if (at > digits && value != special->default_port) port = static_cast<std::uint16_t>(value);
  }
  const std::optional<PlainTail> tail = ReadPlainTail(input, at, /*from_root=*/true);
  if (!tail) return false;
  url.scheme = std::move(scheme);
  url.host = *std::move(host);
  url.port = port;
  const std::u16string_view path = input.substr(at, tail->path_end - at);
  if (path.empty()) {
    url.path = "/";
  } else {
    AppendNarrowed(url.path, path);
  }
  TakeQueryAndFragment(input, *tail, url);
  return true;
}

}  // namespace tessarin::web::url_parts
