// The cookie jar: Set-Cookie values and their dates as RFC 6265 section 5
// reads them, the domain and path rules of the Cookie header, replacing and
// expiring, and the bounds with the order in which cookies go.
#include "cookies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "test_text.h"

namespace tessarin::web::internal {
namespace {

using std::chrono::seconds;
using namespace std::chrono_literals;

const CookieTime kNow = std::chrono::sys_days(std::chrono::year(2030) / 1 / 1);

CookieTime At(int year, unsigned month, unsigned day, int hour, int minute, int second) {
  return std::chrono::sys_days(std::chrono::year(year) / month / day) + std::chrono::hours(hour) +
         std::chrono::minutes(minute) + seconds(second);
}

TEST(CookieDateTest, ReadsTheFormsServersWrite) {
  const CookieTime kRfc850 = At(1994, 11, 6, 8, 49, 37);
  const struct {
    std::string date;
    std::optional<CookieTime> time;
  } kCases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", kRfc850},
      {"Sunday, 06-Nov-94 08:49:37 GMT", kRfc850},  // two-digit years: 70 to 99 are 19xx
      {"Sun Nov  6 08:49:37 1994", kRfc850},        // asctime
      {"1994 08:49:37 november 6th", kRfc850},      // any order; a part may go on after it
      {"06 NOV 1994 8:49:37 +0200", kRfc850},       // zones are not read
      {"Thu, 01 Jan 70 00:00:00 GMT", At(1970, 1, 1, 0, 0, 0)},
      {"1 jan 69 1:2:3", At(2069, 1, 1, 1, 2, 3)},  // 0 to 69 are 20xx
      {"29 Feb 2000 23:59:59", At(2000, 2, 29, 23, 59, 59)},
      {"1 Jan 1601 00:00:00", At(1601, 1, 1, 0, 0, 0)},
      {"12:34:56xyz 31 Dec 9999", At(9999, 12, 31, 12, 34, 56)},
      // Failures: a part missing or out of range, or a day that no month has.
      {"", std::nullopt},
      {"Sun, 06 Nov 1994 GMT", std::nullopt},
      {"Sun, 06 Xyz 1994 08:49:37", std::nullopt},
      {"06 Nov 12345 08:49:37", std::nullopt},    // a year of five digits is none
      {"06 Nov 1994 08:49:377", std::nullopt},    // nor a time with three
      {"32 Nov 1994 08:49:37", std::nullopt},
      {"31 Dec 1600 23:59:59", std::nullopt},
      {"06 Nov 1994 24:00:00", std::nullopt},
      {"06 Nov 1994 08:60:00", std::nullopt},
      {"06 Nov 1994 08:49:60", std::nullopt},
      {"29 Feb 1900 00:00:00", std::nullopt},
      {"31 Apr 2001 00:00:00", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(ParseCookieDate(c.date), c.time);
  }
}

Url UrlOf(std::string_view url) { return *ParseUrl(testing::U16(url)); }

// The cookie as a line for the tables: "name=value @domain path", the
// domain with a leading "." unless the cookie is host-only, then " secure"
// and the seconds it lives; "" for none.
std::string Described(const std::optional<Cookie>& cookie) {
  if (!cookie) return "";
  std::string line = cookie->name + "=" + cookie->value + " @" + (cookie->host_only ? "" : ".") +
                     cookie->domain + " " + cookie->path;
  if (cookie->secure) line += " secure";
  if (cookie->expiry) {
    line += *cookie->expiry <= kNow ? " expired"
                                    : " +" + std::to_string((*cookie->expiry - kNow).count()) + "s";
  }
  return line;
}

TEST(SetCookieTest, ReadsNameValueAndAttributes) {
  const Url https = UrlOf("https://www.shop.example/a/b/page?q");
  const struct {
    std::string set_cookie;
    std::string cookie;  // as Described
  } kCases[] = {
      {"id=7", "id=7 @www.shop.example /a/b"},
      {" id = 7 ;Path=/x ", "id=7 @www.shop.example /x"},
      {"id=a=b", "id=a=b @www.shop.example /a/b"},
      {"solo", "=solo @www.shop.example /a/b"},  // no "=": a value without a name
      {"=v", "=v @www.shop.example /a/b"},
      {"id=", "id= @www.shop.example /a/b"},
      {"id=a\tb", "id=a\tb @www.shop.example /a/b"},
      {"=", ""},
      {"", ""},
      {" ; Path=/", ""},
      {"id=a\x01z", ""},  // control characters: none, anywhere
      {"id=a\r\nX-Injected: 1", ""},
      {"id=7; Path=/x\x7F", ""},
      // Path: the last one; the default path where it is empty or not absolute.
      {"id=7; Path=", "id=7 @www.shop.example /a/b"},
      {"id=7; Path=x/y", "id=7 @www.shop.example /a/b"},
      {"id=7; path=/P; PATH=/q/", "id=7 @www.shop.example /q/"},
      // Domain: the host or a domain above it, never a public suffix.
      {"id=7; Domain=shop.example", "id=7 @.shop.example /a/b"},
      {"id=7; domain=.SHOP.Example", "id=7 @.shop.example /a/b"},
      {"id=7; Domain=www.shop.example", "id=7 @.www.shop.example /a/b"},
      {"id=7; Domain=shop.example; Domain=", "id=7 @.shop.example /a/b"},
      {"id=7; Domain=", "id=7 @www.shop.example /a/b"},
      {"id=7; Domain=.", "id=7 @www.shop.example /a/b"},
      {"id=7; Domain=other.example", ""},
      {"id=7; Domain=hop.example", ""},  // not at a dot
      {"id=7; Domain=a.www.shop.example", ""},
      {"id=7; Domain=example", ""},
      {"id=7; Domain=shop.example.", ""},
      // Expiry: Max-Age before Expires, whatever their order; at most 400 days.
      {"id=7; Max-Age=60", "id=7 @www.shop.example /a/b +60s"},
      {"id=7; Max-Age=60; Expires=Sun, 06 Nov 1994 08:49:37 GMT",
       "id=7 @www.shop.example /a/b +60s"},
      {"id=7; Expires=Wed, 01 Jan 2031 00:00:00 GMT", "id=7 @www.shop.example /a/b +31536000s"},
      {"id=7; Expires=Sun, 06 Nov 1994 08:49:37 GMT", "id=7 @www.shop.example /a/b expired"},
      {"id=7; Expires=Fri, 31 Dec 9999 23:59:59 GMT", "id=7 @www.shop.example /a/b +34560000s"},
      {"id=7; Max-Age=99999999999999999999999999", "id=7 @www.shop.example /a/b +34560000s"},
      {"id=7; Max-Age=0", "id=7 @www.shop.example /a/b expired"},
      {"id=7; Max-Age=-99999999999999999999999", "id=7 @www.shop.example /a/b expired"},
      {"id=7; Max-Age=1x; Expires=never", "id=7 @www.shop.example /a/b"},  // both ignored
      {"id=7; Max-Age=-", "id=7 @www.shop.example /a/b"},
      {"id=7; Max-Age=60; Max-Age=+5", "id=7 @www.shop.example /a/b +60s"},
      // Flags.
      {"id=7; Secure", "id=7 @www.shop.example /a/b secure"},
      {"id=7; secure=no; HttpOnly; SameSite=Strict; Priority=High",
       "id=7 @www.shop.example /a/b secure"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.set_cookie);
    EXPECT_EQ(Described(ParseSetCookie(c.set_cookie, https, kNow)), c.cookie);
  }
}

TEST(SetCookieTest, RefusesWhatTheRequestDoesNotAllow) {
  const struct {
    std::string url;
    std::string set_cookie;
    std::string cookie;  // as Described
  } kCases[] = {
      {"http://www.shop.example/", "id=7; Secure", ""},  // Secure over http
      {"http://www.shop.example/", "id=7", "id=7 @www.shop.example /"},
      {"ftp://www.shop.example/", "id=7", ""},
      // A public suffix as the host itself: a host-only cookie.
      {"http://example/", "id=7; Domain=EXAMPLE", "id=7 @example /"},
      // IP addresses: no domain above them.
      {"http://127.0.0.1:8080/", "id=7; Domain=0.0.1", ""},
      {"http://127.0.0.1:8080/x", "id=7", "id=7 @127.0.0.1 /"},
      // A Domain beyond ASCII, as a host is written.
      {"http://www.xn--n1acz.example/", "id=7; Domain=шоп.EXAMPLE", "id=7 @.xn--n1acz.example /"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url + " " + c.set_cookie);
    EXPECT_EQ(Described(ParseSetCookie(c.set_cookie, UrlOf(c.url), kNow)), c.cookie);
  }
}

TEST(SetCookieTest, RefusesPublicSuffixesWhereThePlatformKnowsThem) {
  // Windows has no list: there a name with a dot is taken.
  const Url url = UrlOf("https://www.shop.co.uk/");
  EXPECT_EQ(Described(ParseSetCookie("id=7; Domain=co.uk", url, kNow)),
            testing::kOnWindows ? "id=7 @.co.uk /" : "");
  EXPECT_EQ(Described(ParseSetCookie("id=7; Domain=shop.co.uk", url, kNow)),
            "id=7 @.shop.co.uk /");
  EXPECT_EQ(Described(ParseSetCookie("id=7; Domain=uk", url, kNow)), "");
}

TEST(SetCookieTest, RefusesACookieOfMoreThan4096Bytes) {
  const Url url = UrlOf("https://www.shop.example/");
  for (const std::string& start : {std::string("n="), std::string("n=v; Path=/; x=")}) {
    SCOPED_TRACE(start);
    const std::string whole = start + std::string(kMaxCookieBytes - start.size(), 'v');
    EXPECT_TRUE(ParseSetCookie(whole, url, kNow).has_value());
    EXPECT_FALSE(ParseSetCookie(whole + "v", url, kNow).has_value());
  }
}

TEST(CookieJarTest, SendsWhatMatchesTheDomainPathAndScheme) {
  CookieJar jar;
  jar.Keep("https://www.shop.example/a/b/page",
           {"host=1", "dom=2; Domain=shop.example; Path=/", "path=3; Path=/a",
            "sec=4; Secure; Path=/"},
           kNow);
  const struct {
    std::string url;
    std::string header;
  } kCases[] = {
      // Longer paths first, then the earlier set.
      {"https://www.shop.example/a/b/c", "host=1; path=3; dom=2; sec=4"},
      {"https://WWW.Shop.example:8443/a/b?q#f", "host=1; path=3; dom=2; sec=4"},
      {"https://www.shop.example/a/bc", "path=3; dom=2; sec=4"},
      {"https://www.shop.example/ab", "dom=2; sec=4"},
      {"https://www.shop.example/A/b/c", "dom=2; sec=4"},
      {"http://www.shop.example/a/b/c", "host=1; path=3; dom=2"},
      {"https://shop.example/a/b/c", "dom=2"},
      {"https://x.y.shop.example/", "dom=2"},
      {"https://notshop.example/", ""},
      {"https://other.example/a/b/c", ""},
      {"not a URL", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(jar.HeaderFor(c.url, kNow), c.header);
  }
}

TEST(CookieJarTest, ReplacesDeletesAndExpires) {
  CookieJar jar;
  const std::string url = "https://a.example/";
  jar.Keep(url, {"a=1", "b=2", "c=3; Max-Age=10", "d=4; Path=/d"}, kNow);
  // A cookie of the same name, domain and path replaces the old one and
  // keeps its place among those of its path length.
  jar.Keep(url, {"a=5", "b=x; Path=/d"}, kNow);
  EXPECT_EQ(jar.HeaderFor(url + "d", kNow), "d=4; b=x; a=5; b=2; c=3");
  jar.Keep(url, {"b=; Max-Age=0", "d=; Path=/d; Expires=Thu, 01 Jan 1970 00:00:00 GMT"}, kNow);
  EXPECT_EQ(jar.HeaderFor(url + "d", kNow + 9s), "b=x; a=5; c=3");
  EXPECT_EQ(jar.HeaderFor(url + "d", kNow + 10s), "b=x; a=5");
  EXPECT_EQ(jar.size(), 2U);
}

// Returns `prefix` followed by `number` and `suffix`.
std::string Numbered(std::string_view prefix, int number, std::string_view suffix = "") {
  std::string text(prefix);
  text.append(std::to_string(number)).append(suffix);
  return text;
}

// Returns the names PREFIXfirst ... PREFIX(end - 1), each followed by a
// space, as NamesIn gives them.
std::string NameRange(std::string_view prefix, int first, int end) {
  std::string names;
  for (int i = first; i < end; ++i) names += Numbered(prefix, i, " ");
  return names;
}

// Sets `count` cookies "PREFIX0=v" ... on `host`, one answer each.
void KeepMany(CookieJar& jar, const std::string& host, const std::string& prefix, int count,
              const std::string& attributes = "") {
  for (int i = 0; i < count; ++i) {
    jar.Keep("https://" + host + "/", {Numbered(prefix, i, "=v") + attributes}, kNow);
  }
}

// Returns the names of the cookies in `header`, one after the other.
std::string NamesIn(const std::string& header) {
  std::string names;
  for (std::size_t at = 0; at < header.size();) {
    const std::size_t equals = header.find('=', at);
    names += header.substr(at, equals - at) + " ";
    const std::size_t next = header.find("; ", equals);
    at = next == std::string::npos ? header.size() : next + 2;
  }
  return names;
}

TEST(CookieJarTest, KeepsFiftyADomainDroppingTheLeastRecentlyUsed) {
  CookieJar jar;
  KeepMany(jar, "a.example", "old", 25);
  KeepMany(jar, "a.example", "new", 25, "; Path=/x");
  // Sending the older half makes the newer half the less recently used.
  const std::string old_names = NameRange("old", 0, 25);
  EXPECT_EQ(NamesIn(jar.HeaderFor("https://a.example/", kNow)), old_names);
  jar.Keep("https://a.example/", {"added=1", "more=2"}, kNow);
  EXPECT_EQ(jar.size(), kMaxCookiesPerDomain);
  EXPECT_EQ(NamesIn(jar.HeaderFor("https://a.example/x", kNow)),
            NameRange("new", 2, 25) + old_names + "added more ");
  // Other domains keep fifty each: a domain above a host is one of its own.
  KeepMany(jar, "b.example", "b", 60);
  KeepMany(jar, "x.c.example", "c", 60, "; Domain=c.example");
  KeepMany(jar, "x.c.example", "x", 60);
  EXPECT_EQ(jar.size(), 4 * kMaxCookiesPerDomain);
}

TEST(CookieJarTest, RemovesExpiredCookiesBeforeDroppingAny) {
  CookieJar jar;
  KeepMany(jar, "a.example", "k", 49);
  jar.Keep("https://a.example/", {"brief=1; Max-Age=5"}, kNow);
  jar.Keep("https://a.example/", {"added=1"}, kNow + 5s);
  const std::string header = jar.HeaderFor("https://a.example/", kNow + 5s);
  EXPECT_NE(header.find("k0=v; k1=v;"), std::string::npos) << header;
  EXPECT_EQ(header.find("brief"), std::string::npos) << header;
  EXPECT_EQ(jar.size(), kMaxCookiesPerDomain);
}

TEST(CookieJarTest, KeepsAtMost3000DroppingTheLeastRecentlyUsedOfAll) {
  CookieJar jar;
  const int kHosts = static_cast<int>(kMaxCookies / kMaxCookiesPerDomain);
  for (int host = 0; host < kHosts; ++host) {
    KeepMany(jar, Numbered("h", host, ".example"), "c", 50);
  }
  ASSERT_EQ(jar.size(), kMaxCookies);
  const std::string first = jar.HeaderFor("https://h0.example/", kNow);
  jar.Keep("https://new.example/", {"n=1", "m=2"}, kNow);
  EXPECT_EQ(jar.size(), kMaxCookies);
  EXPECT_EQ(jar.HeaderFor("https://h0.example/", kNow), first);
  EXPECT_EQ(jar.HeaderFor("https://h1.example/", kNow).substr(0, 11), "c2=v; c3=v;");
  EXPECT_EQ(jar.HeaderFor("https://new.example/", kNow), "n=1; m=2");
}

TEST(CookieJarTest, AnAnswerOfAThousandCookiesLeavesItsLastFifty) {
  CookieJar jar;
  std::vector<std::string> set_cookies;
  for (int i = 0; i < 1000; ++i) set_cookies.push_back(Numbered("c", i, "=v"));
  jar.Keep("https://a.example/", set_cookies, kNow);
  EXPECT_EQ(NamesIn(jar.HeaderFor("https://a.example/", kNow)), NameRange("c", 950, 1000));
}

TEST(CookieJarTest, LeavesOutOfAHeaderTheCookiesThatWouldMakeItTooLong) {
  // Cookies of 4,000 bytes: two fit, a third does not; what still fits after
  // it is sent, up to the last byte.
  const std::string big(4000, 'v');
  const std::size_t two = 2 * big.size() + 6;  // "a=...; b=..."
  const std::string fill(kMaxCookieHeaderBytes - two - 4, 'w');
  const struct {
    std::vector<std::string> set_cookies;
    std::string names;
    std::size_t size;
  } kCases[] = {
      {{"a=" + big, "b=" + big, "c=" + big, "s=1"}, "a b s ", two + 5},
      {{"a=" + big, "b=" + big, "c=" + big, "f=" + fill, "s=1"}, "a b f ", kMaxCookieHeaderBytes},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.names);
    CookieJar jar;
    jar.Keep("https://a.example/", c.set_cookies, kNow);
    const std::string header = jar.HeaderFor("https://a.example/", kNow);
    EXPECT_EQ(NamesIn(header), c.names);
    EXPECT_EQ(header.size(), c.size);
  }
}

TEST(CookieJarTest, ServesThreadsAtOnce) {
  CookieJar jar;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&jar, t] {
      const std::string url = Numbered("https://t", t, ".example/");
      for (int i = 0; i < 2000; ++i) {
        jar.Keep(url, {Numbered("c", i % 80, "=v")}, kNow);
        (void)jar.HeaderFor(url, kNow);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(jar.size(), 4 * kMaxCookiesPerDomain);
  for (int t = 0; t < 4; ++t) {
    const std::string names = NamesIn(jar.HeaderFor(Numbered("https://t", t, ".example/"), kNow));
    EXPECT_EQ(std::ranges::count(names, ' '), 50) << names;
  }
}

}  // namespace
}  // namespace tessarin::web::internal
