// Hosts: IPv4 (decimal, hex and octal numbers), IPv6 (compressed on
// output), and domains, percent-decoded and taken to ASCII one label at a
// time.
#include "url_host.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "host_names.h"
#include "text_services.h"
#include "url_characters.h"
#include "utf16.h"

namespace tessarin::web::url_parts {
namespace {

// Returns the IPv4 number `part` spells (decimal, "0x" hex or "0" octal),
// saturated beyond 2^32, or nothing.
std::optional<std::uint64_t> ParseIpv4Number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  // A lone "0" stays decimal, while "0x" loses its prefix and, with no digits left, comes out as
  // 0. "010" is octal and gives 8.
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
    // The cap keeps value * radix within 64 bits however long the part is, at most 2^40 * 16 + 15,
    // and is still far above what ParseIpv4 accepts.
    value = std::min<std::uint64_t>(value * radix + AsciiHexDigitValue(c), std::uint64_t{1} << 40);
  }
  return value;
}

// Picks the hosts that ParseIpv4 must judge, by their last label, with one trailing dot ignored.
// Once this is true the host is an IPv4 address or an error, not a domain.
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
  // Set ahead of the checks, so the returns in the loop below report it; the value means something
  // only where nothing is returned.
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
  // The last number fills all the bytes the others leave: with two numbers it has three bytes and
  // must be below 2^24. "1.256" passes and becomes 1.0.1.0.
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

// Takes the text between the brackets. `piece` is the next slot to fill. "::" itself uses up one
// slot, and `compress` is the slot after that, so "::" stands for at least one zero piece.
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
    // The colon that closes a piece is taken at the loop's end, so one met here is the second of a
    // "::". A second "::" would leave the split of the zeros undecided.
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
      // A dotted tail fills two pieces, so it must start at slot 6 or before. The digits just read
      // as hex are then read again as decimal.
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
          // A digit after a leading zero: "01" is refused, "0" alone is fine.
          if (ipv4_piece == 0u) return std::nullopt;
          ipv4_piece = ipv4_piece.value_or(0) * 10 + (c() - '0');
          if (*ipv4_piece > 255) return std::nullopt;
          ++at;
        }
        // Two numbers share a piece, the first in the high byte: 192.168 gives 0xC0A8.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (c() == ':') {
      ++at;
      // A single colon may not end the address. In "1::" the second colon is still ahead at this
      // point, so that passes.
      if (c() == kEof) return std::nullopt;
    } else if (c() != kEof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces read after "::" to the end, last one first, and the zeros they swap with
    // fill the gap. For "1::2", compress is 2 and piece is 3, so the one swap takes the 2 from
    // slot 2 to slot 7.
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
  // Starting from 1 with a strict comparison leaves a single zero piece written out, and lets the
  // first of two equal runs win.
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
      // A piece before the run has already written one colon, so one more makes "::"; a run at the
      // start has to write both.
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
  // The view returned points into `host` or `decoded`, so both have to outlive it.
  const auto plain = [](char16_t c) { return c < 0x80 && c != '%'; };
  if (std::all_of(host.begin(), host.end(), plain)) return host;  // the same bytes, the same text
  // The bytes are gathered first and decoded together, since one character can span several
  // escapes: "%C3%A9" is the single character U+00E9.
  std::string bytes;
  for (std::size_t at = 0; at < host.size();) {
    if (host[at] == '%' && at + 2 < host.size() && IsAsciiHexDigit(host[at + 1]) &&
        IsAsciiHexDigit(host[at + 2])) {
      bytes.push_back(static_cast<char>(AsciiHexDigitValue(host[at + 1]) * 16 + AsciiHexDigitValue(host[at + 2])));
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

}  // namespace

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
  // Checked on the converted name, since percent-decoding can bring in characters the input did
  // not spell out: "%2F" becomes '/'.
  const auto forbidden = std::find_if(domain->begin(), domain->end(),
                                      ::tessarin::internal::IsForbiddenDomainCodePoint);
  if (forbidden != domain->end()) {
    failure = {UrlError::kHostCharacter, static_cast<unsigned char>(*forbidden)};
    return std::nullopt;
  }
  // Also asked of the converted name, so "%31" counts as the number 1 and gives 0.0.0.1.
  if (EndsInANumber(*domain)) return ParseIpv4(*domain, failure.error);
  return domain;
}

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
    // Comparing with "255" as text is right only for three digits, where text order and number
    // order agree; shorter labels skip it.
    const bool number = !label.empty() && label.size() <= 3 &&
                        std::all_of(label.begin(), label.end(), IsAsciiDigit) &&
                        (label.size() == 1 || label[0] != '0') && (label.size() < 3 || label <= u"255");
    // `labels` rises only while the labels so far are all such numbers, and a fifth clears the
    // flag for good.
    dotted_decimal = dotted_decimal && number && ++labels <= 4;
    if (at == host.size()) break;
    start = at + 1;
  }
  std::string ascii(host.begin(), host.end());
  if (dotted_decimal && labels == 4) return ascii;
  if (EndsInANumber(ascii)) return std::nullopt;
  return ascii;
}

}  // namespace tessarin::web::url_parts
