// The WHATWG URL Standard's basic URL parser, its host parser (IPv4, IPv6,
// domains through the platform's UTS #46) and its serialiser, for the special
// schemes; other schemes are only told apart (see url.h). The parser is the
// standard's state machine, read over the input's UTF-16 units in place
// with a pointer that some states step back; every unit is read at most
// twice (and runs of a path, query or fragment are taken whole), so the
// time is linear in the input and nothing recurses. Where it fails, the
// step that failed says why (UrlFailure). DisplayHost is display_host.cpp's.
#include "tessarin/web/url.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "host_names.h"
#include "tessarin/ascii.h"
#include "tessarin/messages.h"
#include "text_services.h"
#include "url_internal.h"
#include "utf16.h"

namespace tessarin::web {
namespace {

constexpr char32_t kEof = 0xFFFFFFFF;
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

// The percent-encode sets, each the one before it and more.
enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

// The ASCII characters each set encodes, by set and character: the C0
// controls and DEL, and the printable ones named. Looked up for every
// character of every URL.
using AsciiTable = std::array<bool, 128>;
constexpr auto kEncodedAscii = [] {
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
void AppendNarrowed(std::string& out, std::u16string_view ascii) {
  const std::size_t old_size = out.size();
  out.resize(old_size + ascii.size());
  char* const copied = out.data() + old_size;
  for (std::size_t k = 0; k < ascii.size(); ++k) copied[k] = static_cast<char>(ascii[k]);
}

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

// Appends `text` to `out`, each code point as UTF-8 with every byte
// percent-encoded where the code point is in `set`, and a lone surrogate as
// U+FFFD.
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

// Appends the path segment that `text` starts with, up to its end (a slash,
// '?', '#' or the end of `text`), as AppendEncoded does with the path set;
// returns its length.
std::size_t AppendSegment(std::string& out, std::u16string_view text) {
  return AppendEncodedUntil(out, text, kSegmentBreaks, EndsSegment);
}

std::string Encoded(std::u16string_view text, EncodeSet set) {
  std::string out;
  AppendEncoded(out, text, set);
  return out;
}

// Hosts.

// Returns the IPv4 number `part` spells (decimal, "0x" hex or "0" octal),
// saturated beyond 2^32, or nothing.
std::optional<std::uint64_t> ParseIpv4Number(std::string_view part) {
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
  for (const char c : part) {
    const bool digit = radix == 16 ? IsAsciiHexDigit(c) : c >= '0' && c < '0' + static_cast<int>(radix);
    if (!digit) return std::nullopt;
    value = std::min<std::uint64_t>(value * radix + AsciiHexDigitValue(c), std::uint64_t{1} << 40);
  }
  return value;
}

bool EndsInANumber(std::string_view domain) {
  std::string_view last = domain;
  if (last.ends_with('.')) {
    if (last.size() == 1) return false;
    last.remove_suffix(1);
  }
  last = last.substr(last.rfind('.') + 1);  // npos + 1 is 0
  if (!last.empty() && std::all_of(last.begin(), last.end(), IsAsciiDigit)) return true;
  return ParseIpv4Number(last).has_value();
}

// The IPv4 parser, for a domain that ends in a number; sets `error` where
// it fails.
std::optional<std::string> ParseIpv4(std::string_view domain, UrlError& error) {
  if (domain.size() > 1 && domain.ends_with('.')) domain.remove_suffix(1);
  error = UrlError::kIpv4Malformed;
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    const std::size_t dot = std::min(domain.find('.', start), domain.size());
    if (count == numbers.size()) return std::nullopt;
    const auto number = ParseIpv4Number(domain.substr(start, dot - start));
    if (!number) return std::nullopt;
    numbers[count] = *number;
    if (dot == domain.size()) break;
    start = dot + 1;
  }
  ++count;
  error = UrlError::kIpv4OutOfRange;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  if (numbers[count - 1] >= std::uint64_t{1} << (8 * (5 - count))) return std::nullopt;
  std::uint64_t address = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  std::string dotted;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<unsigned>((address >> shift) & 0xFF);
    if (byte >= 100) dotted += static_cast<char>('0' + byte / 100);
    if (byte >= 10) dotted += static_cast<char>('0' + byte / 10 % 10);
    dotted += static_cast<char>('0' + byte % 10);
    if (shift > 0) dotted += '.';
  }
  return dotted;
}

std::optional<std::array<std::uint16_t, 8>> ParseIpv6(std::u16string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t at = 0;
  const auto c = [&](std::size_t k = 0) { return at + k < input.size() ? input[at + k] : kEof; };
  if (c() == ':') {
    if (c(1) != ':') return std::nullopt;
    at += 2;
    compress = ++piece;
  }
  while (c() != kEof) {
    if (piece == 8) return std::nullopt;
    if (c() == ':') {
      if (compress) return std::nullopt;
      ++at;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    while (length < 4 && IsAsciiHexDigit(c())) {
      value = value * 0x10 + AsciiHexDigitValue(c());
      ++at;
      ++length;
    }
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
          if (ipv4_piece == 0u) return std::nullopt;
          ipv4_piece = ipv4_piece.value_or(0) * 10 + (c() - '0');
          if (*ipv4_piece > 255) return std::nullopt;
          ++at;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (c() == ':') {
      ++at;
      if (c() == kEof) return std::nullopt;
    } else if (c() != kEof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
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
      if (piece == *compress) out += piece == 0 ? "::" : ":";
      continue;
    }
    std::string digits;
    for (unsigned value = address[piece]; digits.empty() || value != 0; value >>= 4) {
      digits.insert(digits.begin(), kHex[value & 0xF]);
    }
    out += digits;
    if (piece != 7) out += ':';
  }
  return out + "]";
}

// Percent-decodes `host` (as UTF-8) and decodes the bytes as UTF-8, every
// malformed sequence becoming U+FFFD: returns `host` itself where that
// changes nothing, else the text in `decoded`.
std::u16string_view PercentDecodedHost(std::u16string_view host, std::u16string& decoded) {
  const auto plain = [](char16_t c) { return c < 0x80 && c != '%'; };
  if (std::all_of(host.begin(), host.end(), plain)) return host;  // the same bytes, the same text
  std::string bytes;
  for (std::size_t at = 0; at < host.size();) {
    if (host[at] == '%' && at + 2 < host.size() && IsAsciiHexDigit(host[at + 1]) &&
        IsAsciiHexDigit(host[at + 2])) {
      bytes.push_back(static_cast<char>(AsciiHexDigitValue(host[at + 1]) * 16 +
                                        AsciiHexDigitValue(host[at + 2])));
      at += 3;
    } else {
      const char32_t c = ::tessarin::internal::NextCodePoint(host, at);
      ::tessarin::internal::AppendUtf8(bytes, ::tessarin::internal::IsSurrogate(c) ? U'\uFFFD' : c);
    }
  }
  ::tessarin::internal::AppendDecodedUtf8(decoded, bytes);
  return decoded;
}

bool StartsWithAce(std::u16string_view label) {
  return label.size() >= 4 && AsciiToLower(label[0]) == 'x' && AsciiToLower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// The standard's "domain to ASCII" (not strict): an ASCII label that is not
// punycode is only lower-cased; any other goes through the platform's
// UTS #46 ToASCII, one label at a time, so that empty labels (a trailing dot,
// say), which the standard allows, never reach it. Returns nothing where
// the conversion fails or gives nothing.
std::optional<std::string> DomainToAscii(std::u16string_view domain) {
  const auto is_full_stop = [](char16_t c) { return c == u'\u3002' || c == u'\uFF0E' || c == u'\uFF61'; };
  std::u16string mapped;
  if (std::any_of(domain.begin(), domain.end(), is_full_stop)) {  // UTS #46's full stops are dots
    mapped = domain;
    std::replace_if(mapped.begin(), mapped.end(), is_full_stop, u'.');
    domain = mapped;
  }
  std::string ascii;
  ascii.reserve(domain.size());
  for (std::size_t start = 0;;) {
    const std::size_t dot = std::min(domain.find(u'.', start), domain.size());
    const std::u16string_view label = domain.substr(start, dot - start);
    if (IsAscii(label) && !StartsWithAce(label)) {
      for (const char16_t c : label) ascii += static_cast<char>(AsciiToLower(c));
    } else {
      const std::u16string converted = ::tessarin::internal::IdnaConvert(label, true);
      if (converted.empty() || !IsAscii(converted)) return std::nullopt;
      // Punycode must decode, and back to itself: Windows passes some that
      // do not (xn--a) through unchecked.
      if (StartsWithAce(label) &&
          ::tessarin::internal::IdnaConvert(::tessarin::internal::IdnaConvert(converted, false), true) != converted) {
        return std::nullopt;
      }
      ascii.append(converted.begin(), converted.end());
    }
    if (dot == domain.size()) break;
    ascii += '.';
    start = dot + 1;
  }
  if (ascii.empty()) return std::nullopt;
  return ascii;
}

// The host parser for a special scheme, `input` not empty; sets `failure`
// where it fails.
std::optional<std::string> ParseHost(std::u16string_view input, UrlFailure& failure) {
  if (input.front() == '[') {
    const auto address = input.back() == ']' ? ParseIpv6(input.substr(1, input.size() - 2))
                                             : std::nullopt;
    if (address) return SerializeIpv6(*address);
    failure.error = input.find(u']') == std::u16string_view::npos ? UrlError::kIpv6Unclosed
                                                                  : UrlError::kIpv6Malformed;
    return std::nullopt;
  }
  std::u16string decoded;
  std::optional<std::string> domain = DomainToAscii(PercentDecodedHost(input, decoded));
  if (!domain) {
    failure.error = UrlError::kIdna;
    return std::nullopt;
  }
  const auto forbidden = std::find_if(domain->begin(), domain->end(),
                                      ::tessarin::internal::IsForbiddenDomainCodePoint);
  if (forbidden != domain->end()) {
    failure = {UrlError::kHostCharacter, static_cast<unsigned char>(*forbidden)};
    return std::nullopt;
  }
  if (EndsInANumber(*domain)) return ParseIpv4(*domain, failure.error);
  return domain;
}

// Returns `host` where the host parser gives it as it is, which is where
// it is lower-case ASCII letters, digits, '-' and '.', with no punycode
// label, and either does not end in a number or is an IPv4 address in
// dotted decimal, four numbers from 0 to 255 without leading zeros; else
// nothing (the host parser says).
std::optional<std::string> PlainHost(std::u16string_view host) {
  // One pass over its characters and labels.
  bool dotted_decimal = true;  // so far, four numbers at most
  std::size_t labels = 0;
  for (std::size_t start = 0, at = 0;; ++at) {
    if (at < host.size() && host[at] != '.') {
      const char16_t c = host[at];
      if (!((c >= 'a' && c <= 'z') || IsAsciiDigit(c) || c == '-')) return std::nullopt;
      continue;
    }
    const std::u16string_view label = host.substr(start, at - start);
    if (label.starts_with(u"xn--")) return std::nullopt;
    const bool number = !label.empty() && label.size() <= 3 &&
                        std::all_of(label.begin(), label.end(), IsAsciiDigit) &&
                        (label.size() == 1 || label[0] != '0') && (label.size() < 3 || label <= u"255");
    dotted_decimal = dotted_decimal && number && ++labels <= 4;
    if (at == host.size()) break;
    start = at + 1;
  }
  std::string ascii(host.begin(), host.end());
  if (dotted_decimal && labels == 4) return ascii;
  if (EndsInANumber(ascii)) return std::nullopt;
  return ascii;
}

// Returns `c`, a character of a failure, as its message names it: "'^'
// (U+005E)", or "U+0020" alone for a space or a control character.
std::string CharacterName(char32_t c) {
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
  if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || ::tessarin::internal::IsSurrogate(c)) return number;
  std::string name = "'";
  ::tessarin::internal::AppendUtf8(name, c);
  return name + "' (" + number + ")";
}

// The parser.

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

// The input as the parser reads it, in two steps: leading and trailing C0
// controls and spaces dropped (Trimmed), then tabs and newlines removed
// (WithoutTabsOrNewlines).
std::u16string_view Trimmed(std::u16string_view input) {
  std::size_t begin = 0, end = input.size();
  while (begin < end && input[begin] <= 0x20) ++begin;
  while (end > begin && input[end - 1] <= 0x20) --end;
  return input.substr(begin, end - begin);
}

// Returns `input` where it has no tab or newline; else `copy`, which holds
// the rest, its lone surrogates as U+FFFD (which they stand for wherever the
// parser keeps them), so that none pairs with another once a tab between
// them is gone.
std::u16string_view WithoutTabsOrNewlines(std::u16string_view input, std::u16string& copy) {
  const auto is_tab_or_newline = [](char16_t c) { return c == '\t' || c == '\n' || c == '\r'; };
  if (std::none_of(input.begin(), input.end(), is_tab_or_newline)) return input;
  copy.reserve(input.size());
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t start = at;
    const char32_t c = ::tessarin::internal::NextCodePoint(input, at);
    if (::tessarin::internal::IsSurrogate(c)) {
      copy += u'\uFFFD';
    } else if (!is_tab_or_newline(input[start])) {
      copy.append(input.substr(start, at - start));
    }
  }
  return copy;
}

// A URL of a scheme that is not special: the rest of the input as an opaque
// path, query and fragment.
Url OpaqueUrl(std::string scheme, std::u16string_view rest) {
  Url url;
  url.scheme = std::move(scheme);
  const std::size_t hash = std::min(rest.find(u'#'), rest.size());
  const std::size_t question = std::min(rest.find(u'?'), hash);
  url.path = Encoded(rest.substr(0, question), EncodeSet::kC0Control);
  if (question < hash) url.query = Encoded(rest.substr(question + 1, hash - question - 1), EncodeSet::kQuery);
  if (hash < rest.size()) url.fragment = Encoded(rest.substr(hash + 1), EncodeSet::kFragment);
  return url;
}

// The parser reads UTF-16 units: every character it acts on is ASCII, and
// what it keeps of the others it takes as runs of the input (its buffer is
// the run from buffer_start_ to the pointer), decoded to code points where
// they are encoded.
class Parser {
 public:
  // Parses `input` into `url`, which starts empty; with `shortcuts`, takes
  // a plain host (PlainHost) as it is.
  Parser(std::u16string_view input, const Url* base, Url& url, bool shortcuts)
      : input_(input), base_(base), url_(url), shortcuts_(shortcuts) {}

  // Returns whether the input is a URL (see failure() where not).
  bool Run();
  [[nodiscard]] const UrlFailure& failure() const { return failure_; }

 private:
  enum class State {
    kSchemeStart, kScheme, kNoScheme, kSpecialRelativeOrAuthority, kRelative, kRelativeSlash,
    kSpecialAuthoritySlashes, kSpecialAuthorityIgnoreSlashes, kAuthority, kHost, kPort,
    kPathStart, kPath, kQuery, kFragment, kDone, kFailure
  };

  char32_t At(std::size_t k) const { return k < input_.size() ? input_[k] : kEof; }
  static bool IsSlash(char32_t c) { return c == '/' || c == '\\'; }  // every scheme here is special
  static bool EndsAuthority(char32_t c) { return c == kEof || IsSlash(c) || c == '?' || c == '#'; }
  // The standard's "decrease pointer by 1": the next step reads `c` again.
  void ReadAgain() { next_ = pointer_; }
  // The standard's buffer: the input read since buffer_start_.
  std::u16string_view Buffer() const {
    return input_.substr(buffer_start_, pointer_ - buffer_start_);
  }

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
  // Starts a buffer at the pointer, or after it (`skip`), and returns `next`.
  State StartBuffer(State next, std::size_t skip = 0) {
    buffer_start_ = pointer_ + skip;
    return next;
  }
  // Parses the host in the buffer into url_.host; returns `next`, or
  // kFailure.
  State TakeHost(State next);
  void CopyAuthorityFromBase();
  // Starts a path segment (url_.path holds "/" and the segments joined by
  // "/") and returns kPath.
  State StartSegment() {
    segment_start_ = url_.path.size();
    url_.path += '/';
    return State::kPath;
  }
  // Removes the last path segment, if any.
  void ShortenPath() {
    const std::size_t slash = url_.path.rfind('/');
    if (slash != std::string::npos) url_.path.resize(slash);
  }

  std::u16string_view input_;
  const Url* base_;
  std::size_t pointer_ = 0;
  std::size_t next_ = 0;  // where the pointer goes after this step
  State state_ = State::kSchemeStart;
  std::size_t buffer_start_ = 0;
  std::size_t segment_start_ = 0;  // the "/" before the segment being read
  Url& url_;
  const bool shortcuts_;
  const SpecialScheme* special_ = nullptr;
  bool at_sign_seen_ = false, inside_brackets_ = false, password_token_seen_ = false;
  UrlFailure failure_;
};

bool Parser::Run() {
  // The pointer reaches one past the end (the end of the input, kEof), and
  // stops after a step that reads it and leaves it there.
  for (;;) {
    next_ = pointer_ + 1;
    state_ = Step(At(pointer_));
    if (state_ == State::kFailure) return false;
    if (state_ == State::kDone || next_ > input_.size()) return true;
    pointer_ = next_;
  }
}

Parser::State Parser::Step(char32_t c) {
  switch (state_) {
    case State::kSchemeStart: return SchemeStart(c);
    case State::kScheme: return Scheme(c);
    case State::kNoScheme: return NoScheme();
    case State::kSpecialRelativeOrAuthority:
      if (c == '/' && At(pointer_ + 1) == '/') {
        next_ = pointer_ + 2;
        return State::kSpecialAuthorityIgnoreSlashes;
      }
      ReadAgain();
      return State::kRelative;
    case State::kRelative: return Relative(c);
    case State::kRelativeSlash: return RelativeSlash(c);
    case State::kSpecialAuthoritySlashes:
      if (c == '/' && At(pointer_ + 1) == '/') {
        next_ = pointer_ + 2;
      } else {
        ReadAgain();
      }
      return State::kSpecialAuthorityIgnoreSlashes;
    case State::kSpecialAuthorityIgnoreSlashes:
      if (IsSlash(c)) return state_;
      ReadAgain();
      return StartBuffer(State::kAuthority);
    case State::kAuthority: return Authority(c);
    case State::kHost: return Host(c);
    case State::kPort: return Port(c);
    case State::kPathStart:
      if (!IsSlash(c)) ReadAgain();
      return StartSegment();
    case State::kPath: return Path(c);
    case State::kQuery: return Query(c);
    case State::kFragment:
      // The rest of the input, at once.
      if (c != kEof) {
        AppendEncoded(*url_.fragment, input_.substr(pointer_), EncodeSet::kFragment);
        next_ = input_.size();
      }
      return state_;
    case State::kDone:
    case State::kFailure: break;
  }
  return state_;
}

Parser::State Parser::SchemeStart(char32_t c) {
  if (IsAsciiAlpha(c)) return StartBuffer(State::kScheme);
  ReadAgain();
  return State::kNoScheme;
}

Parser::State Parser::Scheme(char32_t c) {
  const auto in_scheme = [](char32_t unit) {
    return IsAsciiAlpha(unit) || IsAsciiDigit(unit) || unit == '+' || unit == '-' || unit == '.';
  };
  if (in_scheme(c)) {
    while (in_scheme(At(next_))) ++next_;  // on to the scheme's end at once
    return state_;
  }
  if (c != ':') {
    next_ = 0;  // from the start again
    return State::kNoScheme;
  }
  for (const char16_t letter : Buffer()) url_.scheme += static_cast<char>(AsciiToLower(letter));
  special_ = FindSpecialScheme(url_.scheme);
  if (special_ == nullptr) {
    url_ = OpaqueUrl(std::move(url_.scheme), input_.substr(pointer_ + 1));
    return State::kDone;
  }
  if (base_ != nullptr && base_->scheme == url_.scheme) return State::kSpecialRelativeOrAuthority;
  return State::kSpecialAuthoritySlashes;
}

Parser::State Parser::NoScheme() {
  // Only a special base takes relative references here.
  if (base_ == nullptr || !base_->IsSpecial()) return Fail(UrlError::kNoScheme);
  ReadAgain();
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
  if (c != kEof && c != '?' && c != '#') {
    // The base's path but its last segment, and the input's path after it.
    url_.path.assign(base_->path, 0, std::min(base_->path.rfind('/'), base_->path.size()));
    ReadAgain();
    return StartSegment();
  }
  url_.path = base_->path;
  url_.query = base_->query;
  if (c == '?') {
    url_.query = "";
    return StartBuffer(State::kQuery, 1);
  }
  if (c == '#') {
    url_.fragment = "";
    return State::kFragment;
  }
  return state_;
}

Parser::State Parser::RelativeSlash(char32_t c) {
  if (IsSlash(c)) return State::kSpecialAuthorityIgnoreSlashes;
  CopyAuthorityFromBase();
  ReadAgain();
  return StartSegment();
}

Parser::State Parser::Authority(char32_t c) {
  if (c == '@') {
    std::string* userinfo = password_token_seen_ ? &url_.password : &url_.username;
    if (at_sign_seen_) *userinfo += "%40";
    at_sign_seen_ = true;
    std::u16string_view buffer = Buffer();
    if (!password_token_seen_) {
      const std::size_t colon = buffer.find(u':');
      AppendEncoded(url_.username, buffer.substr(0, colon), EncodeSet::kUserinfo);
      if (colon == std::u16string_view::npos) return StartBuffer(state_, 1);
      password_token_seen_ = true;
      userinfo = &url_.password;
      buffer.remove_prefix(colon + 1);
    }
    AppendEncoded(*userinfo, buffer, EncodeSet::kUserinfo);
    return StartBuffer(state_, 1);
  }
  if (EndsAuthority(c)) {
    if (at_sign_seen_ && buffer_start_ == pointer_) return Fail(UrlError::kEmptyHost);
    next_ = buffer_start_;  // the host is read again from the buffer's start
    return State::kHost;
  }
  // On to the next '@' or the authority's end, at once.
  next_ = pointer_ + 1;
  while (next_ < input_.size() && input_[next_] != '@' && !EndsAuthority(input_[next_])) ++next_;
  return state_;
}

Parser::State Parser::TakeHost(State next) {
  if (buffer_start_ == pointer_) return Fail(UrlError::kEmptyHost);
  std::optional<std::string> host = shortcuts_ ? PlainHost(Buffer()) : std::nullopt;
  if (!host) host = ParseHost(Buffer(), failure_);
  if (!host) return State::kFailure;
  url_.host = *std::move(host);
  return next;
}

Parser::State Parser::Host(char32_t c) {
  if (c == ':' && !inside_brackets_) {
    const State next = TakeHost(State::kPort);
    return next == State::kFailure ? next : StartBuffer(next, 1);
  }
  if (EndsAuthority(c)) {
    ReadAgain();
    return TakeHost(State::kPathStart);
  }
  if (c == '[') inside_brackets_ = true;
  if (c == ']') inside_brackets_ = false;
  // On to the next character that the host's end or its brackets depend on.
  const auto matters = [](char16_t unit) { return unit == ':' || unit == '[' || unit == ']' || EndsAuthority(unit); };
  next_ = pointer_ + 1;
  while (next_ < input_.size() && !matters(input_[next_])) ++next_;
  return state_;
}

Parser::State Parser::Port(char32_t c) {
  if (IsAsciiDigit(c)) {
    while (IsAsciiDigit(At(next_))) ++next_;  // on to the port's end at once
    return state_;
  }
  if (!EndsAuthority(c)) return Fail(UrlError::kPortNotNumber);
  if (buffer_start_ != pointer_) {
    std::uint32_t port = 0;
    for (const char16_t digit : Buffer()) {
      port = port * 10 + (digit - '0');
      if (port > 65535) return Fail(UrlError::kPortOutOfRange);
    }
    if (port == special_->default_port) {
      url_.port.reset();
    } else {
      url_.port = static_cast<std::uint16_t>(port);
    }
  }
  ReadAgain();
  return State::kPathStart;
}

Parser::State Parser::Path(char32_t c) {
  if (c != kEof && !EndsSegment(c)) {
    next_ = pointer_ + AppendSegment(url_.path, input_.substr(pointer_));  // the rest of it, at once
    return state_;
  }
  const std::string_view segment = std::string_view(url_.path).substr(segment_start_ + 1);
  if (IsDoubleDot(segment)) {
    url_.path.resize(segment_start_);
    ShortenPath();
    if (!IsSlash(c)) url_.path += '/';  // an empty last segment
  } else if (IsSingleDot(segment)) {
    url_.path.resize(segment_start_);
    if (!IsSlash(c)) url_.path += '/';
  }
  if (IsSlash(c)) return StartSegment();
  if (c == '?') {
    url_.query = "";
    return StartBuffer(State::kQuery, 1);
  }
  if (c == '#') {
    url_.fragment = "";
    return State::kFragment;
  }
  return state_;
}

Parser::State Parser::Query(char32_t c) {
  if (c == '#' || c == kEof) {
    AppendEncoded(*url_.query, Buffer(), EncodeSet::kSpecialQuery);
    if (c == '#') {
      url_.fragment = "";
      return State::kFragment;
    }
    return state_;
  }
  // On to the end of the query, at once.
  next_ = std::min(input_.find(u'#', pointer_), input_.size());
  return state_;
}

// The URLs pages and crawlers hold most, resolved without the parser's
// states: a reference (a path from the root, a path relative to the base's,
// a query or a fragment) against a special base, or an absolute URL of a
// special scheme with a plain host (PlainHost) and maybe a port; of ASCII
// that needs no encoding (so no control character: no tab or newline
// either), with no dot segment, no backslash, no user name or password and
// no ':' where it could end a scheme. Where the input is no such URL, the
// parser reads it.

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

// Resolves `input` into `url`, empty, where it is such a reference; returns
// whether it is.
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

// Parses `input` into `url`, empty, where it is such an absolute URL;
// returns whether it is.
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

std::optional<Url> Parse(std::u16string_view input, const Url* base, UrlFailure* failure, bool shortcut) {
  input = Trimmed(input);
  std::optional<Url> url(std::in_place);
  if (shortcut && base != nullptr && base->IsSpecial() && ResolvePlainReference(input, *base, *url)) {
    return url;
  }
  if (shortcut && ParsePlainAbsolute(input, *url)) return url;
  std::u16string cleaned;  // only where the input has tabs or newlines inside
  Parser parser(WithoutTabsOrNewlines(input, cleaned), base, *url, shortcut);
  if (!parser.Run()) {
    if (failure != nullptr) *failure = parser.failure();
    url.reset();
  }
  return url;
}



}  // namespace

bool Url::IsSpecial() const { return FindSpecialScheme(scheme) != nullptr; }

std::string Url::HrefWithoutFragment() const {
  std::string href;
  AppendHrefWithoutFragment(href);
  return href;
}

void Url::AppendHrefWithoutFragment(std::string& href) const {
  // Made for every link of every page: its size first, then its parts.
  const bool special = IsSpecial();
  const bool userinfo = special && (!username.empty() || !password.empty());
  char port_digits[8];
  const std::size_t port_size =
      special && port ? static_cast<std::size_t>(std::to_chars(port_digits, std::end(port_digits), *port).ptr - port_digits)
                      : 0;
  const std::size_t size =
      scheme.size() + 1 + (special ? 2 + host.size() : 0) +
      (userinfo ? username.size() + (password.empty() ? 0 : 1 + password.size()) + 1 : 0) +
      (port_size > 0 ? 1 + port_size : 0) + path.size() + (query ? 1 + query->size() : 0);
  const std::size_t old_size = href.size();
  href.resize(old_size + size);
  char* out = href.data() + old_size;
  const auto put = [&out](std::string_view part) {
    std::copy(part.begin(), part.end(), out);
    out += part.size();
  };
  put(scheme);
  put(":");
  if (special) {
    put("//");
    if (userinfo) {
      put(username);
      if (!password.empty()) (put(":"), put(password));
      put("@");
    }
    put(host);
    if (port_size > 0) (put(":"), put({port_digits, port_size}));
  }
  put(path);
  if (query) (put("?"), put(*query));
}

std::string Url::Shown() const {
  if (!IsSpecial()) return HrefWithoutFragment();
  std::string shown;
  shown.reserve(scheme.size() + username.size() + host.size() + path.size() +
                (query ? query->size() : 0) + 16);
  (shown += scheme) += "://";
  if (!username.empty()) (shown += username) += '@';
  if (host.find("xn--") == std::string::npos) {
    shown += host;  // DisplayHost shows a host without punycode as it is
  } else {
    ::tessarin::internal::AppendUtf8(shown, DisplayHost(host));
  }
  if (port) (shown += ':') += std::to_string(*port);
  shown += path;
  if (query) (shown += '?') += *query;
  return shown;
}

std::string Url::Href() const {
  std::string href = HrefWithoutFragment();
  if (fragment) href += "#" + *fragment;
  return href;
}

std::optional<Url> ParseUrl(std::u16string_view input, const Url* base, UrlFailure* failure) {
  return Parse(input, base, failure, /*shortcut=*/true);
}

namespace internal {

std::optional<Url> ParseUrlByStates(std::u16string_view input, const Url* base, UrlFailure* failure) {
  return Parse(input, base, failure, /*shortcut=*/false);
}

}  // namespace internal

std::optional<Url> ParseHttpUrl(std::u16string_view input, UrlFailure* failure) {
  std::optional<Url> url = ParseUrl(input, nullptr, failure);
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
  return Text(Message::kUrlNoScheme);
}

bool IsCrawlable(const Url& url) {
  return (url.scheme == "http" || url.scheme == "https") && !url.host.empty();
}

}  // namespace tessarin::web
