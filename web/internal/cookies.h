// The cookies of one fetcher, in memory only, as RFC 6265 section 5 has a
// user agent keep them and as browsers apply it: Set-Cookie values parsed
// (Expires by the dates of section 5.1.1, Max-Age, Domain, Path, Secure;
// HttpOnly and SameSite are read past), kept by domain and path, and the
// Cookie header of each later request made of those that match it:
//
//   CookieJar jar;
//   jar.Keep("https://shop.example/cart/add", {"id=7; Path=/", "seen=1; Max-Age=60"});
//   jar.HeaderFor("https://shop.example/")        // "id=7"
//   jar.HeaderFor("https://shop.example/cart/x")  // "seen=1; id=7" (its Path is "/cart")
//
// The jar is bounded (section 6.1, with the numbers browsers use): at most
// kMaxCookiesPerDomain cookies for one domain and kMaxCookies in all, each
// Set-Cookie value at most kMaxCookieBytes. Expired cookies go first; where
// a new cookie would still pass a bound, the least recently used cookie
// goes (of its domain, or of all), as section 5.3 says: a cookie is used
// when it is set and whenever a Cookie header carries it. So whatever a site
// sends, keeping a cookie and making a header cost time bounded by these
// numbers (and by the length of the host name), never by how many cookies
// came before. A Cookie header is at most kMaxCookieHeaderBytes long: the
// cookies that would make it longer are left out of it.
//
// A Domain attribute may not name a public suffix: where the platform knows
// the public suffixes (libpsl on Linux), one is refused, unless it is the
// request's host itself, which then gets a host-only cookie; where it knows
// none (Windows), a name of one label is taken for one. Beyond what a
// crawler needs, the jar leaves out: cookie name prefixes ("__Secure-",
// "__Host-"), SameSite rules, and keeping a Secure cookie from being
// replaced over http.
//
// Every member locks: the jar may serve requests on several threads.
#ifndef TESSARIN_WEB_INTERNAL_COOKIES_H_
#define TESSARIN_WEB_INTERNAL_COOKIES_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarin/web/url.h"

namespace tessarin::web::internal {

// The most cookies kept for one domain (the host of a host-only cookie, the
// Domain attribute of the others).
inline constexpr std::size_t kMaxCookiesPerDomain = 50;
// The most cookies kept in all.
inline constexpr std::size_t kMaxCookies = 3000;
// The longest Set-Cookie value taken, in bytes: name, value and attributes.
inline constexpr std::size_t kMaxCookieBytes = 4096;
// The longest Cookie header value made, in bytes: with "Cookie: " before
// it, the 8,190 bytes that servers commonly take in one header line, so that
// a site's cookies never make it refuse the requests.
inline constexpr std::size_t kMaxCookieHeaderBytes = 8190 - 8;
// The longest a cookie lives from when it is set, whatever its Expires or
// Max-Age say (400 days, as browsers have it).
inline constexpr std::chrono::seconds kMaxCookieLife{400 * 24 * 3600};

// Times of cookies: the wall clock, in seconds.
using CookieTime = std::chrono::sys_seconds;

[[nodiscard]] inline CookieTime CookieClock() {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

struct Cookie {
  std::string name;   // may be empty (a Set-Cookie value without "=")
  std::string value;
  std::string domain;     // lower-case ASCII (punycode), without a leading "."
  bool host_only = true;  // sent to `domain` alone, not to the hosts below it
  std::string path;       // begins with "/"
  bool secure = false;    // sent over https only
  // When it expires; absent for a session cookie, which lives as long as
  // its jar.
  std::optional<CookieTime> expiry;

  friend bool operator==(const Cookie&, const Cookie&) = default;
};

// Returns the time that `date`, an Expires attribute's value, gives by the
// algorithm of RFC 6265 section 5.1.1 (in UTC, whatever zone it names), or
// nothing where that algorithm fails.
[[nodiscard]] std::optional<CookieTime> ParseCookieDate(std::string_view date);

// Returns the cookie that `set_cookie`, the value of a Set-Cookie header,
// sets when it comes with the answer to `url` at `now`, or nothing where the
// cookie is to be ignored: longer than kMaxCookieBytes, with a control
// character (but tab) anywhere, neither name nor value, Secure over http, a
// Domain that is a public suffix or that does not domain-match the host, or
// a URL that is not http or https. A cookie that is already expired (Max-Age
// 0, an Expires in the past) comes back too: it removes its namesake.
[[nodiscard]] std::optional<Cookie> ParseSetCookie(std::string_view set_cookie, const Url& url,
                                                   CookieTime now);

class CookieJar {
 public:
  // Keeps the cookies of `set_cookies`, the values of the Set-Cookie headers
  // of the answer to `url` (UTF-8), in their order: each replaces the cookie
  // of the same name, domain and path, keeping its time of creation.
  void Keep(std::string_view url, const std::vector<std::string>& set_cookies,
            CookieTime now = CookieClock());

  // Returns the value of the Cookie header for a request of `url` (UTF-8):
  // the cookies whose domain and path match it, longer paths first, then
  // those created earlier, but for those that would make it longer than
  // kMaxCookieHeaderBytes; "" when there are none.
  [[nodiscard]] std::string HeaderFor(std::string_view url, CookieTime now = CookieClock());

  // Returns how many cookies are kept, expired ones included until a Keep
  // or HeaderFor removes them.
  [[nodiscard]] std::size_t size() const;

 private:
  struct Stored;
  using Store = std::list<Stored>;  // least recently used first
  using ExpiryIndex = std::multimap<CookieTime, Store::iterator>;
  struct Stored {
    Cookie cookie;
    std::uint64_t created = 0;       // the jar's count of cookies created, then
    std::uint64_t used = 0;          // the jar's count of uses, at the last one
    ExpiryIndex::iterator expiring;  // its place there, where it has an expiry
  };
  using Domain = std::vector<Store::iterator>;  // at most kMaxCookiesPerDomain

  void KeepOne(Cookie cookie, CookieTime now);
  // Removes the cookies that expired at `now`.
  void RemoveExpired(CookieTime now);
  // Removes `stored` from the store and from its indexes.
  void Remove(Store::iterator stored);
  // Marks `stored` used now.
  void Use(Store::iterator stored);

  mutable std::mutex mutex_;
  Store store_;
  ExpiryIndex expiring_;
  std::map<std::string, Domain, std::less<>> domains_;
  std::uint64_t created_ = 0;
  std::uint64_t used_ = 0;
};

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_INTERNAL_COOKIES_H_
