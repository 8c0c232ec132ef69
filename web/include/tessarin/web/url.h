// Parsing and resolving the URLs a crawler meets in pages, as the WHATWG URL
// Standard's basic URL parser does for the special schemes (http, https, ws,
// wss, ftp), which refines RFC 3986's reference resolution:
//
//   const auto page = ParseUrl(u"https://Shop.Example/a/b");
//   const auto link = ParseUrl(u" ../c?q#top ", &*page);
//   link->Href()      // "https://shop.example/c?q#top"
//   IsCrawlable(*link)  // true
//
// Input is UTF-16, as the text of a page is; every part of a result is ASCII
// (hosts in punycode, everything else percent-encoded as UTF-8), so a result
// serialises to ASCII too. Other schemes (mailto:, javascript:, data:,
// file:, ...) parse to a URL that names its scheme and keeps the rest as an
// opaque path, enough to tell that it is nothing to crawl.
#ifndef TESSARIN_WEB_URL_H_
#define TESSARIN_WEB_URL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessarin::web {

struct Url {
  std::string scheme;  // lower case, without the ":"
  std::string username, password;  // percent-encoded; empty when absent
  // For a special scheme: a domain in lower-case ASCII (punycode), an IPv4
  // address in dotted decimal, or an IPv6 address in brackets, compressed.
  // Empty for other schemes.
  std::string host;
  std::optional<std::uint16_t> port;  // absent for the scheme's default port
  // For a special scheme: "/" and the segments joined by "/"; for others,
  // everything between the ":" and the query, as written.
  std::string path;
  std::optional<std::string> query;     // without the "?"; absent if no "?"
  std::optional<std::string> fragment;  // without the "#"; absent if no "#"

  // Returns whether the scheme is one of the special ones, whose URLs have a
  // host and a path of segments.
  [[nodiscard]] bool IsSpecial() const;

  // Returns the URL serialised as the standard does ("href").
  [[nodiscard]] std::string Href() const;

  // Returns the URL serialised without its fragment (what a crawler fetches).
  [[nodiscard]] std::string HrefWithoutFragment() const;
  // Appends HrefWithoutFragment() to `out` (which a caller that serialises
  // many URLs keeps, and its room with it).
  void AppendHrefWithoutFragment(std::string& out) const;

  // Returns the URL as Tessarin shows and saves it: without its fragment
  // and its password (the user name stays, as browsers show it), the host
  // as DisplayHost gives it (in UTF-8).
  [[nodiscard]] std::string Shown() const;

  friend bool operator==(const Url&, const Url&) = default;
};

// Why a text is not a URL, or not one a crawler fetches.
enum class UrlError {
  kNoScheme,          // no scheme, and no base to resolve it against ("h.example/a")
  kEmptyHost,         // "http:///", "http://user@/", "http://:80/"
  kHostCharacter,     // a character no host may hold ("http://a b/"); see UrlFailure
  kIpv6Unclosed,      // "[" without its closing "]" ("http://[::1:8080/")
  kIpv6Malformed,     // "http://[1::2::3]/", "http://[::1]x/"
  kIpv4OutOfRange,    // a number too large for its place ("http://256.0.0.1/")
  kIpv4Malformed,     // a host that ends in a number but is no IPv4 address
                      // ("http://1.2.3.4.5/", "http://09.1/", "http://a.0x/")
  kPortNotNumber,     // "http://h.example:8a/"
  kPortOutOfRange,    // beyond 65535
  kIdna,              // a domain that UTS #46 refuses ("http://xn--a.test/")
  kNotHttp,           // a URL, of another scheme than http and https (ParseHttpUrl)
};

struct UrlFailure {
  UrlError error = UrlError::kNoScheme;
  char32_t character = 0;  // for kHostCharacter, the character (after IDNA mapping)

  friend bool operator==(const UrlFailure&, const UrlFailure&) = default;
};

// Parses `input` (leading and trailing C0 controls and spaces dropped, tabs
// and newlines removed wherever they are) against `base`, if given, a result
// of this function. Returns nothing where the standard's parser fails, and
// also for a relative input against a base whose scheme is not special
// (kNoScheme); sets `*failure`, when given, to why.
[[nodiscard]] std::optional<Url> ParseUrl(std::u16string_view input, const Url* base = nullptr,
                                          UrlFailure* failure = nullptr);

// Parses `input` as ParseUrl does without a base, and returns the URL only
// where it is one a crawler may fetch (IsCrawlable); sets `*failure`, when
// given, to why not (kNotHttp for a URL of another scheme).
[[nodiscard]] std::optional<Url> ParseHttpUrl(std::u16string_view input,
                                              UrlFailure* failure = nullptr);

// Returns `failure` as the programs say it, in the process's language
// (messages.h): "not a URL: the IPv6 address lacks its closing ']'", "not an
// http or https URL", ...; a character is shown as "'^' (U+005E)", a control
// character or a space by its number alone.
[[nodiscard]] std::string FailureText(const UrlFailure& failure);

// Returns whether `url` is one a crawler may fetch: http or https (with a
// host, which every parsed URL of those schemes has).
[[nodiscard]] bool IsCrawlable(const Url& url);

// Returns `host`, a Url's, as a browser's address bar shows it: a domain
// with its punycode labels in Unicode (UTS #46 ToUnicode) where that is safe
// to show, else as it is, in ASCII ("xn--e1afmkfd.xn--p1ai" is
// "пример.рф", "xn--80ak6aa92e.com" stays so); any other host (an IP
// address, a domain without punycode) as it is. It is shown in Unicode only
// where ToUnicode succeeds and every label is safe to show:
//   - its letters are of one script. Characters of the Common and Inherited
//     scripts (digits, '-', combining marks) go with any; Latin and Han with
//     Hiragana and Katakana, with Bopomofo or with Hangul count as one, as
//     Japanese, Chinese and Korean write (UTS #39's highly restrictive
//     level);
//   - it holds no character that browsers refuse to show: controls, format
//     and private-use characters, separators, noncharacters, default
//     ignorable (invisible) and deprecated code points; look-alikes of URL
//     punctuation (U+02D0, U+0337, U+0338, U+0589, U+058A, U+05F3, U+05F4,
//     U+2027, U+2044, U+2215, U+2571, U+29F8, the full stops U+3002, U+FF0E,
//     U+FF61 and U+FF0F); U+00B7 but in Catalan's "l·l"; U+30FB but between
//     Japanese letters; and no combining mark twice in a row;
//   - a Cyrillic label made only of letters that look like Latin ones
//     ("аррӏе", "сосо", "ехрее": а в г е і к ј м н о п р с т у х ъ ь ѕ ѵ ѡ ү ҽ һ
//     ӏ ԁ ԛ ԝ, with digits and '-') only where the top-level label is
//     Cyrillic too (".рф", ".рус", ...). The top-level label itself is
//     exempt from this rule; a host of one label has none.
// One label that is not safe keeps the whole host in ASCII, as browsers do.
// The scripts and properties come from one table of Unicode 15.0, the same
// on every platform; ToUnicode is the platform's.
[[nodiscard]] std::u16string DisplayHost(std::string_view host);

}  // namespace tessarin::web

#endif  // TESSARIN_WEB_URL_H_
