// The WHATWG URL Standard's basic URL parser, its host parser (IPv4, IPv6,
// domains through the platform's UTS #46) and its serialiser, for the special
// schemes; other schemes are only told apart (see url.h). The parser is the
// standard's state machine, read over the input's UTF-16 units in place
// with a pointer that some states step back; every unit is read at most
// twice (and runs of a path, query or fragment are taken whole), so the
// time is linear in the input and nothing recurses. Where it fails, the
// step that failed says why (UrlFailure).
//
// Here: the entry points and the failures' texts. Percent-encoding is
// url_encoding.cpp's, the host parser url_host.cpp's, the state machine
// url_parser.cpp's, the shortcuts for plain URLs url_plain.cpp's, the
// serialiser url_serializer.cpp's, and DisplayHost display_host.cpp's.
#include "tessarin/web/url.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "tessarin/messages.h"
#include "url_characters.h"
#include "url_internal.h"
#include "url_parser.h"
#include "url_plain.h"
#include "utf16.h"

namespace tessarin::web {
namespace url_parts {

const SpecialScheme* FindSpecialScheme(std::string_view scheme) {
  for (const SpecialScheme& special : kSpecialSchemes) {
    if (special.name == scheme) return &special;
  }
  return nullptr;
}

}  // namespace url_parts

namespace {

using url_parts::FindSpecialScheme;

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

std::optional<Url> Parse(std::u16string_view input, const Url* base, UrlFailure* failure, bool shortcut) {
  input = url_parts::Trimmed(input);
  std::optional<Url> url(std::in_place);
  if (shortcut && base != nullptr && base->IsSpecial() &&
      url_parts::ResolvePlainReference(input, *base, *url)) {
    return url;
  }
  if (shortcut && url_parts::ParsePlainAbsolute(input, *url)) return url;
  std::u16string cleaned;  // only where the input has tabs or newlines inside
  url_parts::Parser parser(url_parts::WithoutTabsOrNewlines(input, cleaned), base, *url, shortcut);
  if (!parser.Run()) {
    if (failure != nullptr) *failure = parser.failure();
    url.reset();
  }
  return url;
}

}  // namespace

bool Url::IsSpecial() const { return FindSpecialScheme(scheme) != nullptr; }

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
