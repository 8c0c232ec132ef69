// Cookies as RFC 6265 section 5 has a user agent keep them: the parsing of
// Set-Cookie values (5.2) and their dates (5.1.1), the domain and path rules
// (5.1.3, 5.1.4), storing (5.3) and the Cookie header (5.4).
#include "cookies.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "host_labels.h"
#include "tessarin/ascii.h"
#include "text_services.h"

namespace tessarin::web::internal {
namespace {

constexpr std::string_view kBlanks = " \t";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns whether `text` holds a control character other than tab, which
// no cookie may carry (a line end would end the Cookie header it goes into).
bool HasControl(std::string_view text) {
  return std::ranges::any_of(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

// Dates (section 5.1.1).

// The delimiters between the tokens of a date.
bool IsDateDelimiter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == 0x09 || (byte >= 0x20 && byte <= 0x2F) || (byte >= 0x3B && byte <= 0x40) ||
         (byte >= 0x5B && byte <= 0x60) || (byte >= 0x7B && byte <= 0x7E);
}

// Returns the number that the `least` to `most` digits at the start of
// `token` make, when the digits there are that many (and so the next byte,
// if any, is no digit); removes them from `token`.
std::optional<int> TakeNumber(std::string_view& token, std::size_t least, std::size_t most) {
  std::size_t digits = 0;
  while (digits < token.size() && IsDigit(token[digits])) ++digits;
  if (digits < least || digits > most) return std::nullopt;
  int number = 0;
  for (std::size_t i = 0; i < digits; ++i) number = number * 10 + (token[i] - '0');
  token.remove_prefix(digits);
  return number;
}

// The "time" production: "h:m:s", each of one or two digits, then nothing
// or a non-digit and anything.
std::optional<std::array<int, 3>> DateTime(std::string_view token) {
  std::array<int, 3> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::optional<int> field = TakeNumber(token, 1, 2);
    if (!field) return std::nullopt;
    fields[i] = *field;
    if (i + 1 < fields.size()) {
      if (!token.starts_with(':')) return std::nullopt;
      token.remove_prefix(1);
    }
  }
  return fields;
}

// The "month" production: a month's first three letters, in any case, then
// anything. Returns the month, 1 to 12.
std::optional<int> DateMonth(std::string_view token) {
  constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
  for (std::size_t i = 0; i < std::size(kMonths); ++i) {
    if (StartsWithIgnoringAsciiCase(token, kMonths[i])) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// Domains and paths (sections 5.1.3 and 5.1.4).

bool DomainMatches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.' && !::tessarin::internal::IsIpAddress(host);
}

bool PathMatches(std::string_view request_path, std::string_view cookie_path) {
  if (!request_path.starts_with(cookie_path)) return false;
  return request_path.size() == cookie_path.size() || cookie_path.ends_with('/') ||
         request_path[cookie_path.size()] == '/';
}

// The path of a cookie that names none: the request's path up to its last
// "/", or "/".
std::string DefaultPath(std::string_view request_path) {
  const std::size_t last = request_path.rfind('/');
  if (!request_path.starts_with('/') || last == 0) return "/";
  return std::string(request_path.substr(0, last));
}

// Returns whether the platform knows the public suffixes (Windows has no
// list of them).
bool KnowsPublicSuffixes() {
  static const bool knows = !::tessarin::internal::RegistrableDomain(u"a.example").empty();
  return knows;
}

// Returns whether `domain` is one that no cookie may be set for with all
// the hosts below it: a public suffix where the platform knows them, else a
// name of one label.
bool IsPublicSuffix(std::string_view domain) {
  if (!KnowsPublicSuffixes()) return domain.find('.') == std::string_view::npos;
  const std::u16string wide(domain.begin(), domain.end());
  return ::tessarin::internal::RegistrableDomain(wide).empty();
}

// Returns the domain that a Domain attribute's value names (its leading "."
// dropped), in lower-case ASCII as a Url's host is; nothing where a name
// beyond ASCII does not convert.
std::optional<std::string> CanonicalDomain(std::string_view value) {
  if (value.starts_with('.')) value.remove_prefix(1);
  std::string domain;
  if (IsAscii(value)) {
    std::ranges::transform(value, std::back_inserter(domain), AsciiToLower<char>);
    return domain;
  }
  const std::u16string ascii = ::tessarin::internal::IdnaConvert(
      ::tessarin::internal::DecodeUtf8(value), /*to_ascii=*/true);
  if (ascii.empty()) return std::nullopt;
  for (const char16_t c : ascii) domain.push_back(AsciiToLower(static_cast<char>(c)));
  return domain;
}

// The attributes of a Set-Cookie value (section 5.2), each as its last
// occurrence that is not ignored gives it.
struct Attributes {
  std::optional<CookieTime> expires;
  std::optional<std::chrono::seconds> max_age;
  std::string_view domain;  // as given; empty when none is
  std::optional<std::string_view> path;
  bool secure = false;
};

// Returns the seconds of a Max-Age value: digits, perhaps after a "-";
// nothing for anything else. Beyond kMaxCookieLife it is that.
std::optional<std::chrono::seconds> MaxAge(std::string_view value) {
  const bool negative = value.starts_with('-');
  if (negative) value.remove_prefix(1);
  if (value.empty() || !std::ranges::all_of(value, IsDigit)) return std::nullopt;
  std::int64_t seconds = 0;
  for (const char c : value) {
    seconds = std::min<std::int64_t>(seconds * 10 + (c - '0'), kMaxCookieLife.count());
  }
  return std::chrono::seconds(negative ? -seconds : seconds);
}

Attributes ParseAttributes(std::string_view text) {
  Attributes attributes;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view av = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::size_t equals = av.find('=');
    const std::string_view name = TrimAscii(av.substr(0, equals), kBlanks);
    const std::string_view value = equals == std::string_view::npos
                                       ? std::string_view()
                                       : TrimAscii(av.substr(equals + 1), kBlanks);
    if (EqualsIgnoringAsciiCase(name, "expires")) {
      if (const std::optional<CookieTime> date = ParseCookieDate(value)) attributes.expires = date;
    } else if (EqualsIgnoringAsciiCase(name, "max-age")) {
      if (const std::optional<std::chrono::seconds> age = MaxAge(value)) attributes.max_age = age;
    } else if (EqualsIgnoringAsciiCase(name, "domain")) {
      if (!value.empty()) attributes.domain = value;
    } else if (EqualsIgnoringAsciiCase(name, "path")) {
      attributes.path = value;
    } else if (EqualsIgnoringAsciiCase(name, "secure")) {
      attributes.secure = true;
    }
    // HttpOnly, SameSite and the others are nothing to a crawler.
  }
  return attributes;
}

// Returns when a cookie with `attributes`, set at `now`, expires: Max-Age
// before Expires, at most kMaxCookieLife from now; nothing for a session
// cookie.
std::optional<CookieTime> Expiry(const Attributes& attributes, CookieTime now) {
  if (attributes.max_age) {
    if (*attributes.max_age <= std::chrono::seconds::zero()) return CookieTime::min();
    return now + *attributes.max_age;
  }
  if (attributes.expires) return std::min(*attributes.expires, now + kMaxCookieLife);
  return std::nullopt;
}

// Sets the domain of `cookie`, set by the answer to `host`, as its Domain
// attribute `value` (or its absence) allows (section 5.3, steps 4 to 6);
// returns false where the cookie is to be ignored.
bool SetDomain(Cookie& cookie, std::string_view value, const std::string& host) {
  std::optional<std::string> canonical = CanonicalDomain(value);
  if (!canonical) return false;
  std::string domain = std::move(*canonical);
  if (!domain.empty() && IsPublicSuffix(domain)) {
    if (domain != host) return false;
    domain.clear();
  }
  if (domain.empty()) {
    cookie.domain = host;
    cookie.host_only = true;
    return true;
  }
  if (!DomainMatches(host, domain)) return false;
  cookie.domain = std::move(domain);
  cookie.host_only = false;
  return true;
}

// Returns `url`, a fetcher's (UTF-8), parsed, when it is http or https.
std::optional<Url> RequestUrl(std::string_view url) {
  std::optional<Url> parsed = ParseUrl(::tessarin::internal::DecodeUtf8(url));
  if (!parsed || !IsCrawlable(*parsed)) return std::nullopt;
  return parsed;
}

}  // namespace

std::optional<CookieTime> ParseCookieDate(std::string_view date) {
  std::optional<std::array<int, 3>> time;
  std::optional<int> day;
  std::optional<int> month;
  std::optional<int> year;
  std::size_t at = 0;
  while (at < date.size()) {
    if (IsDateDelimiter(date[at])) {
      ++at;
      continue;
    }
    const std::size_t end = std::find_if(date.begin() + at, date.end(), IsDateDelimiter) -
                            date.begin();
    const std::string_view token = date.substr(at, end - at);
    at = end;
    // Each token gives the first of the four parts it may be that is still
    // missing.
    // The "day-of-month" and "year" productions: so many digits, then
    // nothing or a non-digit and anything.
    const auto number = [token](std::size_t least, std::size_t most) {
      std::string_view rest = token;
      return TakeNumber(rest, least, most);
    };
    if (!time && (time = DateTime(token))) continue;
    if (!day && (day = number(1, 2))) continue;
    if (!month && (month = DateMonth(token))) continue;
    if (!year) year = number(2, 4);
  }
  if (!time || !day || !month || !year) return std::nullopt;
  if (*year >= 70 && *year <= 99) *year += 1900;
  if (*year >= 0 && *year <= 69) *year += 2000;
  const auto [hour, minute, second] = *time;
  if (*day < 1 || *day > 31 || *year < 1601 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const std::chrono::year_month_day ymd{std::chrono::year(*year),
                                        std::chrono::month(static_cast<unsigned>(*month)),
                                        std::chrono::day(static_cast<unsigned>(*day))};
  if (!ymd.ok()) return std::nullopt;  // the 30th of February, say
  return std::chrono::sys_days(ymd) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(second);
}

std::optional<Cookie> ParseSetCookie(std::string_view set_cookie, const Url& url,
                                     CookieTime now) {
  if (set_cookie.size() > kMaxCookieBytes || HasControl(set_cookie) || !IsCrawlable(url)) {
    return std::nullopt;
  }
  const std::size_t semicolon = set_cookie.find(';');
  const std::string_view pair = set_cookie.substr(0, semicolon);
  const std::size_t equals = pair.find('=');
  Cookie cookie;
  // A pair without "=" is a value without a name, as browsers take it.
  if (equals != std::string_view::npos) cookie.name = TrimAscii(pair.substr(0, equals), kBlanks);
  cookie.value =
      TrimAscii(equals == std::string_view::npos ? pair : pair.substr(equals + 1), kBlanks);
  if (cookie.name.empty() && cookie.value.empty()) return std::nullopt;
  const Attributes attributes = ParseAttributes(
      semicolon == std::string_view::npos ? std::string_view() : set_cookie.substr(semicolon + 1));
  // Browsers take no Secure cookie from an answer over http.
  if (attributes.secure && url.scheme != "https") return std::nullopt;
  if (!SetDomain(cookie, attributes.domain, url.host)) return std::nullopt;
  cookie.path = attributes.path && attributes.path->starts_with('/') ? std::string(*attributes.path)
                                                                       : DefaultPath(url.path);
  cookie.secure = attributes.secure;
  cookie.expiry = Expiry(attributes, now);
  return cookie;
}

void CookieJar::Keep(std::string_view url, const std::vector<std::string>& set_cookies,
                     CookieTime now) {
  if (set_cookies.empty()) return;
  const std::optional<Url> parsed = RequestUrl(url);
  if (!parsed) return;
  std::vector<Cookie> cookies;
  for (const std::string& set_cookie : set_cookies) {
    if (std::optional<Cookie> cookie = ParseSetCookie(set_cookie, *parsed, now)) {
      cookies.push_back(std::move(*cookie));
    }
  }
  std::lock_guard lock(mutex_);
  RemoveExpired(now);
  for (Cookie& cookie : cookies) KeepOne(std::move(cookie), now);
}

void CookieJar::KeepOne(Cookie cookie, CookieTime now) {
  std::uint64_t created = created_++;
  if (const auto domain = domains_.find(cookie.domain); domain != domains_.end()) {
    const auto same = std::ranges::find_if(domain->second, [&](Store::iterator stored) {
      return stored->cookie.name == cookie.name && stored->cookie.path == cookie.path;
    });
    if (same != domain->second.end()) {
      created = (*same)->created;
      Remove(*same);
    }
  }
  if (cookie.expiry && *cookie.expiry <= now) return;
  // Its domain's least used first, then, should the jar still be full, the
  // least used of all.
  if (const auto domain = domains_.find(cookie.domain);
      domain != domains_.end() && domain->second.size() >= kMaxCookiesPerDomain) {
    Remove(*std::ranges::min_element(domain->second, {}, [](Store::iterator stored) {
      return stored->used;
    }));
  }
  if (store_.size() >= kMaxCookies) Remove(store_.begin());
  const Store::iterator stored =
      store_.insert(store_.end(), Stored{.cookie = std::move(cookie), .created = created, .used = 0, .expiring = {}});
  Use(stored);
  if (stored->cookie.expiry) stored->expiring = expiring_.emplace(*stored->cookie.expiry, stored);
  domains_[stored->cookie.domain].push_back(stored);
}

std::string CookieJar::HeaderFor(std::string_view url, CookieTime now) {
  const std::optional<Url> parsed = RequestUrl(url);
  if (!parsed) return {};
  const std::string& host = parsed->host;
  std::lock_guard lock(mutex_);
  RemoveExpired(now);
  // The cookies of the host and of each domain above it.
  std::vector<Store::iterator> sent;
  for (std::string_view domain = host;;) {
    if (const auto found = domains_.find(domain); found != domains_.end()) {
      for (const Store::iterator stored : found->second) {
        const Cookie& cookie = stored->cookie;
        if ((!cookie.host_only || cookie.domain == host) && PathMatches(parsed->path, cookie.path) &&
            (!cookie.secure || parsed->scheme == "https")) {
          sent.push_back(stored);
        }
      }
    }
    const std::size_t dot = domain.find('.');
    if (::tessarin::internal::IsIpAddress(host) || dot == std::string_view::npos) break;
    domain.remove_prefix(dot + 1);
  }
  std::ranges::sort(sent, [](Store::iterator a, Store::iterator b) {
    if (a->cookie.path.size() != b->cookie.path.size()) {
      return a->cookie.path.size() > b->cookie.path.size();
    }
    return a->created < b->created;
  });
  std::string header;
  for (const Store::iterator stored : sent) {
    const Cookie& cookie = stored->cookie;
    const std::size_t length = (header.empty() ? 0 : 2) + cookie.name.size() +
                               (cookie.name.empty() ? 0 : 1) + cookie.value.size();
    if (header.size() + length > kMaxCookieHeaderBytes) continue;
    if (!header.empty()) header += "; ";
    if (!cookie.name.empty()) header.append(cookie.name).append("=");
    header += cookie.value;
    Use(stored);
  }
  return header;
}

std::size_t CookieJar::size() const {
  std::lock_guard lock(mutex_);
  return store_.size();
}

void CookieJar::RemoveExpired(CookieTime now) {
  while (!expiring_.empty() && expiring_.begin()->first <= now) Remove(expiring_.begin()->second);
}

void CookieJar::Remove(Store::iterator stored) {
  const auto domain = domains_.find(stored->cookie.domain);
  std::erase(domain->second, stored);
  if (domain->second.empty()) domains_.erase(domain);
  if (stored->cookie.expiry) expiring_.erase(stored->expiring);
  store_.erase(stored);
}

void CookieJar::Use(Store::iterator stored) {
  stored->used = ++used_;
  store_.splice(store_.end(), store_, stored);
}

}  // namespace tessarin::web::internal
