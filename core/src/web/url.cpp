// The WHATWG URL Standard's basic URL parser, its host parser (IPv4, IPv6,
// domains through the platform's UTS #46) and its serialiser, for the special
// schemes; other schemes are only told apart (see url.h). The parser is the
// standard's state machine, read over code points with a pointer that some
// states step back; every code point is read at most twice, so the time is
// linear in the input and nothing recurses. Where it fails, the step that
// failed says why (UrlFailure). DisplayHost is display_host.cpp's.
#include "tessarin/web/url.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host_labels.h"
#include "tessarin/messages.h"
#include "text_services.h"
#include "utf16.h"

namespace tessarin::web {
namespace {

// Lies above every Unicode code point, so it cannot be mistaken for input. Digit, hex and letter
// tests are all false for it, so scanning loops stop at the end without a bounds check of their
// own.
constexpr char32_t kEof = 0xFFFFFFFF;
// The largest size_t: adding one wraps it to 0, which is well defined for an unsigned type, and
// reading there through Parser::At gives kEof.
constexpr std::size_t kBeforeStart = static_cast<std::size_t>(-1);

struct SpecialScheme {
  std::string_view name;
  std::uint16_t default_port;
};
constexpr std::array<SpecialScheme, 5> kSpecialSchemes = {{
    {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}}};

const SpecialScheme* FindSpecialScheme(std::string_view scheme) {
  for (const SpecialScheme& special : kSpecialSchemes) {
    if (special.name == scheme) return &special;
  }
  return nullptr;
}

constexpr bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiHexDigit(char32_t c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool IsAsciiAlpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char32_t AsciiLower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
// `c` must be a hex digit already. 'B' is lowered to 'b' and gives 1 + 10 = 11.
constexpr unsigned HexValue(char32_t c) {
  return IsAsciiDigit(c) ? c - '0' : AsciiLower(c) - 'a' + 10;
}

// The percent-encode sets, each the one before it and more.
enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

// The printable ASCII characters each set encodes, by set and character:
// looked up for every character of every URL.
constexpr auto kEncodedPrintable = [] {
  // The rows are indexed by EncodeSet's value, so their order must match the enumerators. '%' is
  // in no set: escapes already in the input pass through unchanged instead of becoming "%25".
  constexpr std::string_view kSets[] = {"",      " \"<>`",     " \"#<>",
                                        " \"#<>'", " \"#<>?^`{}", " \"#<>?^`{}/:;=@[\\]|"};
  std::array<std::array<bool, 128>, std::size(kSets)> tables{};
  for (std::size_t set = 0; set < std::size(kSets); ++set) {
    for (const char c : kSets[set]) tables[set][static_cast<unsigned char>(c)] = true;
  }
  return tables;
}();

bool InEncodeSet(char32_t c, EncodeSet set) {
  // This test also guards the lookup below: what is left is 0x20 to 0x7E, inside the table's 128
  // columns.
  if (c < 0x20 || c > 0x7E) return true;
  return kEncodedPrintable[static_cast<std::size_t>(set)][c];
}

// Appends `c` to `out`, as UTF-8 with every byte percent-encoded where `c`
// is in `set`. A lone surrogate stands for U+FFFD.
void AppendEncoded(std::string& out, char32_t c, EncodeSet set) {
  if (!InEncodeSet(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  // U+00E9, for instance, is the bytes C3 A9 and is appended as "%C3%A9".
  std::string bytes;
  internal::AppendUtf8(bytes, internal::IsSurrogate(c) ? U'\uFFFD' : c);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    out += {'%', kHex[value >> 4], kHex[value & 0xF]};
  }
}

std::string Encoded(std::u32string_view text, EncodeSet set) {
  std::string out;
  for (const char32_t c : text) AppendEncoded(out, c, set);
  return out;
}

// Hosts.

// Returns the IPv4 number `part` spells (decimal, "0x" hex or "0" octal),
// saturated beyond 2^32, or nothing.
std::optional<std::uint64_t> ParseIpv4Number(std::u32string_view part) {
  // Only a part that is empty from the start is refused. A bare "0x" becomes empty after its
  // prefix is removed, skips the loop and counts as 0.
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char32_t c : part) {
    // For radix 8 the upper bound is '8', so "08" is no number, while a lone "0" is read as
    // decimal.
    const bool digit = radix == 16 ? IsAsciiHexDigit(c) : c >= '0' && c < '0' + radix;
    if (!digit) return std::nullopt;
    // The cap keeps the product far below 64 bits however long the part is. Once reached it holds,
    // since 2^40 times any radix is capped to 2^40 again, so an oversized number cannot wrap round
    // to a small one.
    value = std::min<std::uint64_t>(value * radix + HexValue(c), std::uint64_t{1} << 40);
  }
  return value;
}

// Decides whether a host must be an IPv4 address. One trailing dot is ignored, so "1.2.3.4."
// counts, but a lone empty part does not.
bool EndsInANumber(std::u32string_view domain) {
  std::vector<std::u32string_view> parts = internal::SplitOnDots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::u32string_view last = parts.back();
  // All digits suffice, even where the number does not parse: "a.09" is sent to ParseIpv4 and
  // fails there instead of passing as a domain.
  if (!last.empty() && std::all_of(last.begin(), last.end(), IsAsciiDigit)) return true;
  return ParseIpv4Number(last).has_value();
}

// The IPv4 parser, for a domain that ends in a number; sets `error` where
// it fails.
std::optional<std::string> ParseIpv4(std::u32string_view domain, UrlError& error) {
  std::vector<std::u32string_view> parts = internal::SplitOnDots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  // The error is set ahead of the checks it belongs to, so each early return reports the latest
  // one. It stays set on success too, which is why it means something only when no URL results.
  error = UrlError::kIpv4Malformed;
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const std::u32string_view part : parts) {
    const auto number = ParseIpv4Number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  error = UrlError::kIpv4OutOfRange;
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills all the bytes the others leave: with n parts it must be below 256^(5-n).
  // That is 2^32 for one part, 65536 for three and 256 for four. A saturated number fails here as
  // well.
  if (numbers.back() >= std::uint64_t{1} << (8 * (5 - numbers.size()))) return std::nullopt;
  std::uint64_t address = numbers.back();
  // The leading numbers take the bytes from the top: "127.1" is 1 + (127 << 24), that is
  // 127.0.0.1.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string dotted;
  for (int shift = 24; shift >= 0; shift -= 8) {
    dotted += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) dotted += '.';
  }
  return dotted;
}

// Takes the text between the brackets and fills eight 16-bit pieces from the left. `compress`
// records the index just after the zero piece that "::" stands for, and the pieces read after it
// are moved to the end once the input is used up.
std::optional<std::array<std::uint16_t, 8>> ParseIpv6(std::u32string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t at = 0;
  // Captures `at` by reference, so it reads from the current position each time, and gives kEof
  // past the end.
  const auto c = [&](std::size_t k = 0) { return at + k < input.size() ? input[at + k] : kEof; };
  if (c() == ':') {
    // A single leading colon is an error; only "::" may open an address.
    if (c(1) != ':') return std::nullopt;
    at += 2;
    compress = ++piece;
  }
  while (c() != kEof) {
    if (piece == 8) return std::nullopt;
    // A colon here is the second of a "::", because the first was consumed after the preceding
    // piece. Only one gap is allowed, so "1::2::3" fails.
    if (c() == ':') {
      if (compress) return std::nullopt;
      ++at;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    while (length < 4 && IsAsciiHexDigit(c())) {
      value = value * 0x10 + HexValue(c());
      ++at;
      ++length;
    }
    // A dot means that the digits just read as hex were the first decimal number of an embedded
    // IPv4 address. They are read again as decimal. The address fills two pieces, so it cannot
    // start beyond piece 6.
    if (c() == '.') {
      if (length == 0 || piece > 6) return std::nullopt;
      at -= length;
      int numbers_seen = 0;
      while (c() != kEof) {
        if (numbers_seen > 0) {
          if (c() != '.' || numbers_seen >= 4) return std::nullopt;
          ++at;
        }
        if (!IsAsciiDigit(c())) return std::nullopt;
        std::optional<unsigned> ipv4_piece;
        while (IsAsciiDigit(c())) {
          // An empty optional is not equal to 0, so a first digit passes. A digit after a leading
          // zero, as in "01", is refused.
          if (ipv4_piece == 0u) return std::nullopt;
          ipv4_piece = ipv4_piece.value_or(0) * 10 + (c() - '0');
          if (*ipv4_piece > 255) return std::nullopt;
          ++at;
        }
        // Two decimal numbers make one piece: 192 then 0 give 192 * 0x100 + 0 = 0xC000. The piece
        // index therefore moves on after the second and the fourth number.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      // Exactly four numbers are needed. The break then skips the assignment at the end of the
      // loop, as both pieces are already stored.
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (c() == ':') {
      ++at;
      // A single trailing colon is an error: "1:" fails, while in "1::" the next character is
      // another colon and the loop goes on.
      if (c() == kEof) return std::nullopt;
    } else if (c() != kEof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Swaps the pieces read after the gap to the end, last first, leaving zeros where they were.
    // For "1::2:3", `piece` is 4 and `compress` 2, so two swaps move 3 to index 7 and 2 to index
    // 6.
    std::size_t swaps = piece - *compress;
    for (piece = 7; piece != 0 && swaps > 0; --piece, --swaps) {
      std::swap(address[piece], address[*compress + swaps - 1]);
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string SerializeIpv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is compressed.
  std::optional<std::size_t> compress;
  // Starting at 1 makes a lone zero piece too short to compress, and the strict comparison below
  // keeps the first of equally long runs.
  std::size_t longest = 1;
  for (std::size_t start = 0; start < 8;) {
    std::size_t end = start;
    while (end < 8 && address[end] == 0) ++end;
    if (end - start > longest) {
      longest = end - start;
      compress = start;
    }
    start = end == start ? start + 1 : end;
  }
  std::string out = "[";
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t piece = 0; piece < 8; ++piece) {
    if (compress && piece >= *compress && piece < *compress + longest) {
      // Elsewhere than at the start, the piece before has already written its colon, so one more
      // makes the "::".
      if (piece == *compress) out += piece == 0 ? "::" : ":";
      continue;
    }
    std::string digits;
    // The test for empty digits makes a zero piece come out as "0"; other pieces get no leading
    // zeros.
    for (unsigned value = address[piece]; digits.empty() || value != 0; value >>= 4) {
      digits.insert(digits.begin(), kHex[value & 0xF]);
    }
    out += digits;
    if (piece != 7) out += ':';
  }
  return out + "]";
}

// Percent-decodes `host` (as UTF-8) and decodes the bytes as UTF-8, every
// malformed sequence becoming U+FFFD.
std::u16string PercentDecodedHost(std::u32string_view host) {
  // All the bytes are gathered before any is decoded, since one character may be spread over
  // several escapes, such as "%C3%A9".
  std::string bytes;
  for (std::size_t at = 0; at < host.size(); ++at) {
    // A '%' without two hex digits after it is kept as it is; it is one of the forbidden domain
    // code points that ParseHost looks for.
    if (host[at] == '%' && at + 2 < host.size() && IsAsciiHexDigit(host[at + 1]) &&
        IsAsciiHexDigit(host[at + 2])) {
      bytes.push_back(static_cast<char>(HexValue(host[at + 1]) * 16 + HexValue(host[at + 2])));
      at += 2;
    } else {
      internal::AppendUtf8(bytes, internal::IsSurrogate(host[at]) ? U'\uFFFD' : host[at]);
    }
  }
  std::u16string text;
  for (std::size_t at = 0; at < bytes.size();) {
    const internal::Utf8Step step = internal::NextUtf8Step(bytes, at);
    char32_t c = U'\uFFFD';
    if (step.well_formed) {
      const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
      static constexpr unsigned kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
      // The mask strips the length marker from the lead byte, and each further byte adds six bits:
      // C3 A9 gives (3 << 6) | 0x29 = U+00E9.
      c = byte(0) & kLeadMask[step.length];
      for (std::size_t k = 1; k < step.length; ++k) c = (c << 6) | (byte(k) & 0x3F);
    }
    if (c < 0x10000) {
      text += static_cast<char16_t>(c);
    } else {
      // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving D83D and DE00.
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    at += step.length;
  }
  return text;
}

bool IsAsciiOnly(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// Accepts either case, because DomainToAscii asks before the label has been lower-cased.
bool StartsWithAce(std::u16string_view label) {
  return label.size() >= 4 && AsciiLower(label[0]) == 'x' && AsciiLower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// The standard's "domain to ASCII" (not strict): an ASCII label that is not
// punycode is only lower-cased; any other goes through the platform's
// UTS #46 ToASCII, one label at a time, so that empty labels (a trailing dot,
// say), which the standard allows, never reach it. Returns nothing where
// the conversion fails or gives nothing.
std::optional<std::u32string> DomainToAscii(std::u16string domain) {
  // Done before splitting; otherwise two labels joined by such a stop would be converted as one.
  for (char16_t& c : domain) {
    if (c == u'\u3002' || c == u'\uFF0E' || c == u'\uFF61') c = u'.';  // UTS #46's full stops
  }
  std::u32string ascii;
  for (std::size_t start = 0;;) {
    // With no dot left, find's npos is brought down to the size, so the last label is handled like
    // the others and the loop then ends.
    const std::size_t dot = std::min(domain.find(u'.', start), domain.size());
    const std::u16string_view label = std::u16string_view(domain).substr(start, dot - start);
    if (IsAsciiOnly(label) && !StartsWithAce(label)) {
      for (const char16_t c : label) ascii += AsciiLower(c);
    } else {
      const std::u16string converted = internal::IdnaConvert(label, true);
      if (converted.empty() || !IsAsciiOnly(converted)) return std::nullopt;
      // Punycode must decode, and back to itself: Windows passes some that
      // do not (xn--a) through unchecked.
      if (StartsWithAce(label) &&
          internal::IdnaConvert(internal::IdnaConvert(converted, false), true) != converted) {
        return std::nullopt;
      }
      ascii.append(converted.begin(), converted.end());
    }
    if (dot == domain.size()) break;
    ascii += U'.';
    start = dot + 1;
  }
  if (ascii.empty()) return std::nullopt;
  return ascii;
}

// Applied to the converted domain, so that characters hidden in escapes are caught: "a%2Fb"
// decodes to "a/b" and is refused for its '/'.
bool IsForbiddenDomainCodePoint(char32_t c) {
  return c <= 0x20 || c == 0x7F || std::u32string_view(U"#%/:<>?@[\\]^|").find(c) !=
                                       std::u32string_view::npos;
}

// The host parser for a special scheme, `input` not empty; sets `failure`
// where it fails.
std::optional<std::string> ParseHost(std::u32string_view input, UrlFailure& failure) {
  if (input.front() == '[') {
    // A first '[' and a last ']' are two characters at least, so the length cannot wrap below
    // zero.
    const auto address = input.back() == ']' ? ParseIpv6(input.substr(1, input.size() - 2))
                                             : std::nullopt;
    if (address) return SerializeIpv6(*address);
    // "[::1" has no closing bracket. "[::1]x" has one, but not at the end, and counts as
    // malformed.
    failure.error = input.find(U']') == std::u32string_view::npos ? UrlError::kIpv6Unclosed
                                                                  : UrlError::kIpv6Malformed;
    return std::nullopt;
  }
  const auto domain = DomainToAscii(PercentDecodedHost(input));
  if (!domain) {
    failure.error = UrlError::kIdna;
    return std::nullopt;
  }
  const auto forbidden = std::find_if(domain->begin(), domain->end(), IsForbiddenDomainCodePoint);
  if (forbidden != domain->end()) {
    failure = {UrlError::kHostCharacter, *forbidden};
    return std::nullopt;
  }
  if (EndsInANumber(*domain)) return ParseIpv4(*domain, failure.error);
  // Narrowing each code point to a char loses nothing, as DomainToAscii yields only ASCII.
  return std::string(domain->begin(), domain->end());
}

// Returns `c`, a character of a failure, as its message names it: "'^'
// (U+005E)", or "U+0020" alone for a space or a control character.
std::string CharacterName(char32_t c) {
  // Room enough for "U+", the eight hex digits a 32-bit value can need, and the terminator.
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
  if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || internal::IsSurrogate(c)) return number;
  std::string name = "'";
  internal::AppendUtf8(name, c);
  return name + "' (" + number + ")";
}

// The parser.

bool IsSingleDot(std::string_view segment) {
  return segment == "." || segment == "%2e" || segment == "%2E";
}

bool IsDoubleDot(std::string_view segment) {
  // Two to six characters is the range from ".." to "%2e%2e"; other segments leave before the copy
  // is made.
  if (segment.size() < 2 || segment.size() > 6) return false;
  std::string lower;
  for (const char c : segment) lower += static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
  return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// The input as the parser reads it: code points, leading and trailing C0
// controls and spaces dropped, tabs and newlines removed.
std::u32string Preprocessed(std::u16string_view input) {
  std::u32string points;
  points.reserve(input.size());
  for (std::size_t at = 0; at < input.size();) {
    const char32_t c = internal::NextCodePoint(input, at);
    if (c != '\t' && c != '\n' && c != '\r') points += c;
  }
  const auto is_space_or_control = [](char32_t c) { return c <= 0x20; };
  std::size_t begin = 0, end = points.size();
  while (begin < end && is_space_or_control(points[begin])) ++begin;
  while (end > begin && is_space_or_control(points[end - 1])) --end;
  return points.substr(begin, end - begin);
}

// Undoes the joining at the end of Parser::Run: "/a/b/" gives "a", "b" and an empty segment, and
// an empty path gives none. The first character is dropped unchecked, so a path that is not empty
// must start with "/".
std::vector<std::string> PathSegments(const Url& url) {
  std::vector<std::string> segments;
  std::string_view path = url.path;
  if (path.empty()) return segments;
  path.remove_prefix(1);  // the leading "/"
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    // When no slash is left, npos minus `start` is still at least the length that remains, and
    // substr stops at the end.
    segments.emplace_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return segments;
    start = slash + 1;
  }
}

// A URL of a scheme that is not special: the rest of the input as an opaque
// path, query and fragment.
Url OpaqueUrl(std::string scheme, std::u32string_view rest) {
  Url url;
  url.scheme = std::move(scheme);
  const std::size_t hash = std::min(rest.find(U'#'), rest.size());
  // Limiting the question mark to the hash leaves a '?' inside the fragment alone: in "a#b?c"
  // there is no query and the fragment is "b?c".
  const std::size_t question = std::min(rest.find(U'?'), hash);
  url.path = Encoded(rest.substr(0, question), EncodeSet::kC0Control);
  if (question < hash) url.query = Encoded(rest.substr(question + 1, hash - question - 1), EncodeSet::kQuery);
  if (hash < rest.size()) url.fragment = Encoded(rest.substr(hash + 1), EncodeSet::kFragment);
  return url;
}

// Good for one Run, which moves the result out. Each state handles one character and returns the
// next state; Run then advances the pointer, so a handler that steps it back hands the same
// character to the next state. `base` is only pointed to and must outlive the parser.
class Parser {
 public:
  Parser(std::u32string input, const Url* base) : input_(std::move(input)), base_(base) {
    // No part outgrows the input (but a "%40" or two): one allocation each.
    buffer_.reserve(input_.size() + 8);
  }

  // Returns the URL, or nothing where the input is none (see failure()).
  std::optional<Url> Run();
  // Meaningful only after Run has returned nothing: an IPv4 host that parses well leaves an error
  // code behind.
  [[nodiscard]] const UrlFailure& failure() const { return failure_; }

 private:
  // The last two states are signals to Run, which returns on them before they could be dispatched.
  enum class State {
    kSchemeStart, kScheme, kNoScheme, kSpecialRelativeOrAuthority, kRelative, kRelativeSlash,
    kSpecialAuthoritySlashes, kSpecialAuthorityIgnoreSlashes, kAuthority, kHost, kPort,
    kPathStart, kPath, kQuery, kFragment, kDone, kFailure
  };

  char32_t At(std::size_t k) const { return k < input_.size() ? input_[k] : kEof; }
  bool IsSlash(char32_t c) const { return c == '/' || c == '\\'; }  // every scheme here is special
  bool EndsAuthority(char32_t c) const { return c == kEof || IsSlash(c) || c == '?' || c == '#'; }

  State Step(char32_t c);
  State SchemeStart(char32_t c);
  State Scheme(char32_t c);
  State NoScheme();
  State Relative(char32_t c);
  State RelativeSlash(char32_t c);
  State Authority(char32_t c);
  State Host(char32_t c);
  State Port(char32_t c);
  State Path(char32_t c);
  State Query(char32_t c);
  State Fail(UrlError error) {
    failure_.error = error;
    return State::kFailure;
  }
  // Parses the host in buffer_ into url_.host and clears the buffer;
  // returns `next`, or kFailure.
  State TakeHost(State next);
  void CopyAuthorityFromBase();
  // Does nothing on an empty path, so surplus ".." segments cannot climb above the root.
  void ShortenPath() {
    if (!path_.empty()) path_.pop_back();
  }

  std::u32string input_;
  const Url* base_;
  // Counts code points of the preprocessed input, not UTF-16 units of the original.
  std::size_t pointer_ = 0;
  State state_ = State::kSchemeStart;
  // Shared in turn by the scheme, authority, host, port and query states. Each must clear it
  // before handing over, or its text would leak into the next part.
  std::u32string buffer_;
  std::string segment_;  // the path segment being read, percent-encoded
  Url url_;
  // Set by Scheme or Relative, and so before Port reads the default port through it.
  const SpecialScheme* special_ = nullptr;
  // Kept as segments so that ".." can remove one; Run joins them into url_.path at the end.
  std::vector<std::string> path_;
  // The first and third stay set across several '@' signs in one authority. The second keeps the
  // colons of an IPv6 address from being taken for the start of a port.
  bool at_sign_seen_ = false, inside_brackets_ = false, password_token_seen_ = false;
  UrlFailure failure_;
};

std::optional<Url> Parser::Run() {
  // A step may leave the pointer one before the start (wrapped round, as
  // the standard's -1), to read the first code point again.
  for (;; ++pointer_) {
    state_ = Step(At(pointer_));
    if (state_ == State::kFailure) return std::nullopt;
    if (state_ == State::kDone) return std::move(url_);
    if (pointer_ != kBeforeStart && pointer_ >= input_.size()) break;
  }
  url_.path.clear();
  for (const std::string& segment : path_) url_.path += "/" + segment;
  return std::move(url_);
}

Parser::State Parser::Step(char32_t c) {
  switch (state_) {
    case State::kSchemeStart: return SchemeStart(c);
    case State::kScheme: return Scheme(c);
    case State::kNoScheme: return NoScheme();
    case State::kSpecialRelativeOrAuthority:
      if (c == '/' && At(pointer_ + 1) == '/') {
        ++pointer_;
        return State::kSpecialAuthorityIgnoreSlashes;
      }
      --pointer_;
      return State::kRelative;
    case State::kRelative: return Relative(c);
    case State::kRelativeSlash: return RelativeSlash(c);
    case State::kSpecialAuthoritySlashes:
      if (c == '/' && At(pointer_ + 1) == '/') {
        ++pointer_;
      } else {
        --pointer_;
      }
      return State::kSpecialAuthorityIgnoreSlashes;
    case State::kSpecialAuthorityIgnoreSlashes:
      if (IsSlash(c)) return state_;
      --pointer_;
      return State::kAuthority;
    case State::kAuthority: return Authority(c);
    case State::kHost: return Host(c);
    case State::kPort: return Port(c);
    case State::kPathStart:
      // A slash is consumed as the path's first; anything else is left for Path to read.
      if (!IsSlash(c)) --pointer_;
      return State::kPath;
    case State::kPath: return Path(c);
    case State::kQuery: return Query(c);
    case State::kFragment:
      // The fragment may be dereferenced because every move to this state first sets it to an
      // empty string. The query is treated likewise before Query.
      if (c != kEof) AppendEncoded(*url_.fragment, c, EncodeSet::kFragment);
      return state_;
    case State::kDone:
    case State::kFailure: break;
  }
  return state_;
}

Parser::State Parser::SchemeStart(char32_t c) {
  if (IsAsciiAlpha(c)) {
    buffer_ += AsciiLower(c);
    return State::kScheme;
  }
  --pointer_;
  return State::kNoScheme;
}

Parser::State Parser::Scheme(char32_t c) {
  if (IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.') {
    buffer_ += AsciiLower(c);
    return state_;
  }
  if (c != ':') {
    buffer_.clear();
    // What looked like a scheme is read again from the first character as a relative reference, as
    // with "foo/bar".
    pointer_ = kBeforeStart;
    return State::kNoScheme;
  }
  url_.scheme.assign(buffer_.begin(), buffer_.end());
  buffer_.clear();
  special_ = FindSpecialScheme(url_.scheme);
  if (special_ == nullptr) {
    // kDone makes Run return at once. Leaving by its normal end would replace the opaque path with
    // the joined, empty path_.
    url_ = OpaqueUrl(std::move(url_.scheme), std::u32string_view(input_).substr(pointer_ + 1));
    return State::kDone;
  }
  // The base matters to an input with a scheme only when both schemes are the same.
  if (base_ != nullptr && base_->scheme == url_.scheme) return State::kSpecialRelativeOrAuthority;
  return State::kSpecialAuthoritySlashes;
}

Parser::State Parser::NoScheme() {
  // Only a special base takes relative references here.
  if (base_ == nullptr || !base_->IsSpecial()) return Fail(UrlError::kNoScheme);
  --pointer_;
  return State::kRelative;
}

void Parser::CopyAuthorityFromBase() {
  url_.username = base_->username;
  url_.password = base_->password;
  url_.host = base_->host;
  url_.port = base_->port;
}

Parser::State Parser::Relative(char32_t c) {
  url_.scheme = base_->scheme;
  special_ = FindSpecialScheme(url_.scheme);
  if (IsSlash(c)) return State::kRelativeSlash;
  CopyAuthorityFromBase();
  path_ = PathSegments(*base_);
  url_.query = base_->query;
  if (c == '?') {
    url_.query = "";
    return State::kQuery;
  }
  if (c == '#') {
    url_.fragment = "";
    return State::kFragment;
  }
  if (c != kEof) {
    url_.query.reset();
    ShortenPath();
    --pointer_;
    return State::kPath;
  }
  return state_;
}

Parser::State Parser::RelativeSlash(char32_t c) {
  // A second slash starts a new authority. After a single one, the authority is the base's and
  // path_ stays empty, so the path begins at the root.
  if (IsSlash(c)) return State::kSpecialAuthorityIgnoreSlashes;
  CopyAuthorityFromBase();
  --pointer_;
  return State::kPath;
}

Parser::State Parser::Authority(char32_t c) {
  if (c == '@') {
    // An earlier '@' turns out to belong to the credentials: "a@b@c" gives the user name "a%40b"
    // and leaves "c" for the host. The inserted '%' is not encoded again.
    if (at_sign_seen_) buffer_.insert(0, U"%40");
    at_sign_seen_ = true;
    for (const char32_t point : buffer_) {
      // Only the first colon separates name from password; later ones are encoded into the
      // password as "%3A".
      if (point == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      AppendEncoded(password_token_seen_ ? url_.password : url_.username, point,
                    EncodeSet::kUserinfo);
    }
    buffer_.clear();
    return state_;
  }
  if (EndsAuthority(c)) {
    if (at_sign_seen_ && buffer_.empty()) return Fail(UrlError::kEmptyHost);
    pointer_ -= buffer_.size() + 1;
    buffer_.clear();
    return State::kHost;
  }
  buffer_ += c;
  return state_;
}

Parser::State Parser::TakeHost(State next) {
  if (buffer_.empty()) return Fail(UrlError::kEmptyHost);
  std::optional<std::string> host = ParseHost(buffer_, failure_);
  if (!host) return State::kFailure;
  url_.host = *std::move(host);
  buffer_.clear();
  return next;
}

Parser::State Parser::Host(char32_t c) {
  if (c == ':' && !inside_brackets_) return TakeHost(State::kPort);
  if (EndsAuthority(c)) {
    // Leaves the delimiter to kPathStart, which needs to know whether it is a slash.
    --pointer_;
    return TakeHost(State::kPathStart);
  }
  if (c == '[') inside_brackets_ = true;
  if (c == ']') inside_brackets_ = false;
  buffer_ += c;
  return state_;
}

Parser::State Parser::Port(char32_t c) {
  if (IsAsciiDigit(c)) {
    buffer_ += c;
    return state_;
  }
  if (!EndsAuthority(c)) return Fail(UrlError::kPortNotNumber);
  if (!buffer_.empty()) {
    std::uint32_t port = 0;
    for (const char32_t digit : buffer_) {
      port = port * 10 + (digit - '0');
      // Checked after each digit, so a long run of digits fails before it can overflow; leading
      // zeros do no harm.
      if (port > 65535) return Fail(UrlError::kPortOutOfRange);
    }
    if (port == special_->default_port) {
      url_.port.reset();
    } else {
      url_.port = static_cast<std::uint16_t>(port);
    }
    buffer_.clear();
  }
  --pointer_;
  return State::kPathStart;
}

Parser::State Parser::Path(char32_t c) {
  if (!(c == kEof || IsSlash(c) || c == '?' || c == '#')) {
    AppendEncoded(segment_, c, EncodeSet::kPath);
    return state_;
  }
  if (IsDoubleDot(segment_)) {
    ShortenPath();
    // A dot segment at the end of the path leaves an empty segment behind to keep the trailing
    // slash: "/a/b/.." becomes "/a/", whereas in "/a/b/../c" nothing is added before "c".
    if (!IsSlash(c)) path_.emplace_back();
  } else if (IsSingleDot(segment_)) {
    if (!IsSlash(c)) path_.emplace_back();
  } else {
    path_.push_back(std::move(segment_));
  }
  // Also puts the string back into a known state after the move above.
  segment_.clear();
  if (c == '?') {
    url_.query = "";
    return State::kQuery;
  }
  if (c == '#') {
    url_.fragment = "";
    return State::kFragment;
  }
  return state_;
}

Parser::State Parser::Query(char32_t c) {
  if (c == '#' || c == kEof) {
    *url_.query += Encoded(buffer_, EncodeSet::kSpecialQuery);
    buffer_.clear();
    if (c == '#') {
      url_.fragment = "";
      return State::kFragment;
    }
    return state_;
  }
  buffer_ += c;
  return state_;
}

}  // namespace

bool Url::IsSpecial() const { return FindSpecialScheme(scheme) != nullptr; }

std::string Url::HrefWithoutFragment() const {
  // Made for every link of every page: in one allocation.
  std::string href;
  // The 16 spare characters cover "://", the ':' and '@' of the credentials, a port of up to
  // ":65535" and the '?', 12 in all.
  href.reserve(scheme.size() + username.size() + password.size() + host.size() + path.size() +
               (query ? query->size() : 0) + 16);
  href += scheme;
  href += ':';
  if (IsSpecial()) {
    href += "//";
    if (!username.empty() || !password.empty()) {
      href += username;
      // A password without a user name is still written, as ":secret@" after the slashes.
      if (!password.empty()) (href += ':') += password;
      href += '@';
    }
    href += host;
    if (port) href.append(":").append(std::to_string(*port));
  }
  href += path;
  if (query) (href += '?') += *query;
  return href;
}

// For a special scheme the password is left out and the host goes through DisplayHost; the
// fragment is left out for every scheme.
std::string Url::Shown() const {
  if (!IsSpecial()) return HrefWithoutFragment();
  std::string shown = scheme + "://";
  if (!username.empty()) shown += username + "@";
  internal::AppendUtf8(shown, DisplayHost(host));
  if (port) shown += ":" + std::to_string(*port);
  shown += path;
  if (query) shown += "?" + *query;
  return shown;
}

std::string Url::Href() const {
  std::string href = HrefWithoutFragment();
  // A fragment that is present but empty still writes its '#', so "a#" and "a" stay different.
  if (fragment) href += "#" + *fragment;
  return href;
}

std::optional<Url> ParseUrl(std::u16string_view input, const Url* base, UrlFailure* failure) {
  Parser parser(Preprocessed(input), base);
  std::optional<Url> url = parser.Run();
  // `failure` may be null, and is left untouched when parsing succeeds.
  if (!url && failure != nullptr) *failure = parser.failure();
  return url;
}

std::optional<Url> ParseHttpUrl(std::u16string_view input, UrlFailure* failure) {
  std::optional<Url> url = ParseUrl(input, nullptr, failure);
  // Catches input that parses but is of another scheme. "example.com:80" is such a case: dots are
  // allowed in a scheme, so it is read as the scheme "example.com" with the opaque path "80".
  if (url && !IsCrawlable(*url)) {
    if (failure != nullptr) *failure = {UrlError::kNotHttp};
    return std::nullopt;
  }
  return url;
}

std::string FailureText(const UrlFailure& failure) {
  switch (failure.error) {
    case UrlError::kNoScheme: return Text(Message::kUrlNoScheme);
    case UrlError::kEmptyHost: return Text(Message::kUrlEmptyHost);
    case UrlError::kHostCharacter:
      return Text(Message::kUrlHostCharacter, {CharacterName(failure.character)});
    case UrlError::kIpv6Unclosed: return Text(Message::kUrlIpv6Unclosed);
    case UrlError::kIpv6Malformed: return Text(Message::kUrlIpv6Malformed);
    case UrlError::kIpv4OutOfRange: return Text(Message::kUrlIpv4OutOfRange);
    case UrlError::kIpv4Malformed: return Text(Message::kUrlIpv4Malformed);
    case UrlError::kPortNotNumber: return Text(Message::kUrlPortNotNumber);
    case UrlError::kPortOutOfRange: return Text(Message::kUrlPortOutOfRange);
    case UrlError::kIdna: return Text(Message::kUrlIdna);
    case UrlError::kNotHttp: return Text(Message::kUrlNotHttp);
  }
  // Reached only by a value that matches none of the cases.
  return Text(Message::kUrlNoScheme);
}

bool IsCrawlable(const Url& url) {
  return (url.scheme == "http" || url.scheme == "https") && !url.host.empty();
}

}  // namespace tessarin::web
