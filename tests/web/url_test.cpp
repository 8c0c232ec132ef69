// ParseUrl and its serialisation: the references a crawler meets in pages,
// resolved against page URLs, in a table of the hard cases.
#include "tessarin/web/url.h"

#include <gtest/gtest.h>

#include "tessarin/messages.h"

#include <optional>
#include <string>
#include <string_view>

namespace tessarin::web {
namespace {

struct Case {
  std::u16string_view input;
  std::string_view base;  // "" for none
  std::string_view href;  // "" for failure
};

// How each input resolves, as the URL Standard's reference implementation
// resolves it.
constexpr Case kCases[] = {
    // Relative references, against bases with and without a trailing slash.
    {u"../c", "http://example.org/a/b/", "http://example.org/a/c"},
    {u"../c", "http://example.org/a/b", "http://example.org/c"},
    {u"../../../../c", "http://example.org/a/b", "http://example.org/c"},
    {u"c", "http://example.org/a/b/", "http://example.org/a/b/c"},
    {u"c", "http://example.org/a/b", "http://example.org/a/c"},
    {u"./", "http://example.org/a/b", "http://example.org/a/"},
    {u"..", "http://example.org/a/b/", "http://example.org/a/"},
    {u"/x/%2e%2E/.%2e/y/%2e", "http://example.org/", "http://example.org/y/"},
    {u"?q=1", "http://example.org/a/b?old#f", "http://example.org/a/b?q=1"},
    {u"#top", "http://example.org/a/b?old#f", "http://example.org/a/b?old#top"},
    {u"", "http://example.org/a/b?old#f", "http://example.org/a/b?old"},
    {u"//other.example/p", "https://example.org/a", "https://other.example/p"},
    {u"\\\\other.example\\p\\q", "https://example.org/a", "https://other.example/p/q"},
    {u"http:c", "http://example.org/a/b", "http://example.org/a/c"},
    {u"https:c", "http://example.org/a/b", "https://c/"},
    // Plain references and absolute URLs, which ParseUrl resolves without
    // the parser's states, and what keeps one from being plain: a scheme, a
    // character to encode, a host the host parser changes.
    {u"x/y:z?w", "http://example.org/a/b", "http://example.org/a/x/y:z?w"},
    {u"a:b", "http://example.org/", "a:b"},
    {u"/p?q#f#g", "https://example.org/a", "https://example.org/p?q#f#g"},
    {u"#", "http://example.org/a?b#c", "http://example.org/a?b#"},
    {u"?", "http://example.org/a?b#c", "http://example.org/a?"},
    {u"/a//b/", "http://example.org/c", "http://example.org/a//b/"},
    {u"\u00E9", "http://example.org/a/b", "http://example.org/a/%C3%A9"},
    {u"/a?b c", "http://example.org/", "http://example.org/a?b%20c"},
    {u"http://1.2.3.4:/p?q#f", "", "http://1.2.3.4/p?q#f"},
    {u"http://0.0.0.0/", "", "http://0.0.0.0/"},
    {u"http://09.1.1.1/", "", ""},
    {u"http://a.xn--p1ai/", "", "http://a.xn--p1ai/"},
    // What HTML leaves in an attribute: entities decoded, spaces around,
    // tabs and newlines inside, backslashes.
    {u"/a?x=1&y=2", "http://example.org/", "http://example.org/a?x=1&y=2"},
    {u"  \t http://example.org/p  \n", "", "http://example.org/p"},
    {u"http://exa\tmple.org/p\na\rth", "", "http://example.org/path"},
    {u"http:\\\\example.org\\a\\b", "", "http://example.org/a/b"},
    {u"http://example.org/a b\"<>`{}^|?c d'e#f g`", "",
     "http://example.org/a%20b%22%3C%3E%60%7B%7D%5E|?c%20d%27e#f%20g%60"},
    {u"http://example.org/пути?ё#ж", "",
     "http://example.org/%D0%BF%D1%83%D1%82%D0%B8?%D1%91#%D0%B6"},
    {u"http://example.org/\xD800x", "", "http://example.org/%EF%BF%BDx"},
    {u"http://example.org/\xD800\t\xDC00", "", "http://example.org/%EF%BF%BD%EF%BF%BD"},
    // Schemes, hosts and ports.
    {u"HTTP://Host.EXAMPLE:80/", "", "http://host.example/"},
    {u"https://h.example:443", "", "https://h.example/"},
    {u"https://h.example:80/", "", "https://h.example:80/"},
    {u"http://h.example:00008080/", "", "http://h.example:8080/"},
    {u"http://h.example:65536/", "", ""},
    {u"http://h.example:8a/", "", ""},
    {u"http://user:pa:ss@h.example/", "", "http://user:pa%3Ass@h.example/"},
    {u"http://a@b@h.example/", "", "http://a%40b@h.example/"},
    {u"http://@h.example/", "", "http://h.example/"},
    {u"http://user@/", "", ""},
    {u"http:///", "", ""},
    {u"http://пример.испытание/", "", "http://xn--e1afmkfd.xn--80akhbyknj4f/"},
    {u"http://%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.test/", "", "http://xn--e1afmkfd.test/"},
    {u"http://EXAMPLE\x3002test/", "", "http://example.test/"},
    {u"http://ex ample.test/", "", ""},
    {u"http://ex%25ample.test/", "", ""},
    {u"http://ex^ample.test/", "", ""},
    {u"http://xn--a.test/", "", ""},
    // IPv4 in every form, and the names that only look like one, as a page
    // on a named host links to them.
    {u"//0x7f.1/", "http://a.example/", "http://127.0.0.1/"},
    {u"//0177.0.0.1/", "http://a.example/", "http://127.0.0.1/"},
    {u"//2130706433/", "http://a.example/", "http://127.0.0.1/"},
    {u"http://127.1./", "", "http://127.0.0.1/"},
    {u"//4294967296/", "http://a.example/", ""},
    {u"//256.0.0.1/", "http://a.example/", ""},
    {u"//1.2.3.4.5/", "http://a.example/", ""},
    {u"//09.1/", "http://a.example/", ""},
    {u"http://example.0x/", "", ""},
    {u"http://1.example/", "", "http://1.example/"},
    // IPv6: compressed, with an IPv4 tail, malformed.
    {u"http://[::1]:8080/", "", "http://[::1]:8080/"},
    {u"http://[0:0:0:0:0:0:0:1]/", "", "http://[::1]/"},
    {u"http://[1:0:0:2:0:0:0:3]/", "", "http://[1:0:0:2::3]/"},
    {u"http://[::ffff:192.168.0.1]/", "", "http://[::ffff:c0a8:1]/"},
    {u"http://[1::2::3]/", "", ""},
    {u"http://[::1/", "", ""},
    {u"http://[::1.2.3]/", "", ""},
    // Not crawlable, and relative references that need a hierarchical base.
    {u"mailto:user@h.example", "http://example.org/", "mailto:user@h.example"},
    {u"javascript:void(0)", "http://example.org/", "javascript:void(0)"},
    {u"JavaScript:go()#x", "http://example.org/", "javascript:go()#x"},
    {u"tel:+1 555", "http://example.org/", "tel:+1 555"},
    {u"a", "mailto:user@h.example", ""},
    {u"a", "", ""},
};

std::optional<Url> Resolve(const Case& c) {
  if (c.base.empty()) return ParseUrl(c.input);
  const auto base = ParseUrl(std::u16string(c.base.begin(), c.base.end()));
  EXPECT_TRUE(base.has_value()) << c.base;
  return base ? ParseUrl(c.input, &*base) : std::nullopt;
}

TEST(ParseUrl, ResolvesAsTheStandardDoes) {
  for (const Case& c : kCases) {
    const std::string input(c.input.begin(), c.input.end());  // for the message
    const auto url = Resolve(c);
    if (c.href.empty()) {
      EXPECT_FALSE(url.has_value()) << "input: " << input << " gave " << url->Href();
      continue;
    }
    ASSERT_TRUE(url.has_value()) << "input: " << input;
    EXPECT_EQ(url->Href(), c.href) << "input: " << input;
    const std::string href = url->Href();
    const auto again = ParseUrl(std::u16string(href.begin(), href.end()));
    ASSERT_TRUE(again.has_value()) << href;
    EXPECT_EQ(again->Href(), href);
  }
}

TEST(ParseUrl, GivesTheParts) {
  const auto url = ParseUrl(u"HTTPS://u:p@H.Example:8443/a/./b/../c?q#f");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "u");
  EXPECT_EQ(url->password, "p");
  EXPECT_EQ(url->host, "h.example");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/a/c");
  EXPECT_EQ(url->query, "q");
  EXPECT_EQ(url->fragment, "f");
  EXPECT_EQ(url->HrefWithoutFragment(), "https://u:p@h.example:8443/a/c?q");
  EXPECT_EQ(url->Shown(), "https://u@h.example:8443/a/c?q");
  std::string appended = "seen: ";
  url->AppendHrefWithoutFragment(appended);
  EXPECT_EQ(appended, "seen: https://u:p@h.example:8443/a/c?q");
  EXPECT_EQ(ParseUrl(u"http://xn--e1afmkfd.xn--p1ai/")->Shown(), "http://пример.рф/");

  const auto bare = ParseUrl(u"http://h.example");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->path, "/");
  EXPECT_FALSE(bare->query.has_value());
  EXPECT_FALSE(bare->fragment.has_value());
  const auto empty_parts = ParseUrl(u"http://h.example/?#");
  ASSERT_TRUE(empty_parts.has_value());
  EXPECT_EQ(empty_parts->Href(), "http://h.example/?#");
}

TEST(ParseUrl, SaysWhyATextIsNoUrl) {
  struct Reason {
    std::u16string_view input;
    UrlFailure failure;
  };
  const Reason reasons[] = {
      {u"", {UrlError::kNoScheme}},
      {u"h.example/a", {UrlError::kNoScheme}},
      {u"//h.example/", {UrlError::kNoScheme}},
      {u"http:///", {UrlError::kEmptyHost}},
      {u"http://", {UrlError::kEmptyHost}},
      {u"https://user:pw@/", {UrlError::kEmptyHost}},
      {u"http://:80/", {UrlError::kEmptyHost}},
      {u"http://ex ample.test/", {UrlError::kHostCharacter, U' '}},
      {u"http://ex^ample.test/", {UrlError::kHostCharacter, U'^'}},
      {u"http://ex%25ample.test/", {UrlError::kHostCharacter, U'%'}},
      {u"http://a%1Bb.test/", {UrlError::kHostCharacter, 0x1B}},
      {u"http://a[::1]/", {UrlError::kHostCharacter, U'['}},
      {u"http://[::1:8080/", {UrlError::kIpv6Unclosed}},
      {u"http://[::1", {UrlError::kIpv6Unclosed}},
      {u"http://[1::2::3]/", {UrlError::kIpv6Malformed}},
      {u"http://[::1]x/", {UrlError::kIpv6Malformed}},
      {u"http://[::1.2.3]/", {UrlError::kIpv6Malformed}},
      {u"http://[]/", {UrlError::kIpv6Malformed}},
      {u"http://256.0.0.1/", {UrlError::kIpv4OutOfRange}},
      {u"http://4294967296/", {UrlError::kIpv4OutOfRange}},
      {u"http://1.2.65536/", {UrlError::kIpv4OutOfRange}},
      {u"http://1.2.3.4.5/", {UrlError::kIpv4Malformed}},
      {u"http://09.1/", {UrlError::kIpv4Malformed}},
      {u"http://example.0x/", {UrlError::kIpv4Malformed}},
      {u"http://h.example:8a/", {UrlError::kPortNotNumber}},
      {u"http://h.example:-1/", {UrlError::kPortNotNumber}},
      {u"http://[::1]:x/", {UrlError::kPortNotNumber}},
      {u"http://h.example:65536/", {UrlError::kPortOutOfRange}},
      {u"http://h.example:99999999999999999999/", {UrlError::kPortOutOfRange}},
      {u"http://xn--a.test/", {UrlError::kIdna}},
      {u"http://\uFFFD.test/", {UrlError::kIdna}},
  };
  for (const Reason& reason : reasons) {
    const std::string input(reason.input.begin(), reason.input.end());  // for the message
    UrlFailure failure{UrlError::kNotHttp, U'?'};
    const auto url = ParseUrl(reason.input, nullptr, &failure);
    EXPECT_FALSE(url.has_value()) << input << " gave " << url->Href();
    EXPECT_EQ(failure, reason.failure) << input << ": " << FailureText(failure);
  }
  // A relative reference against a base that takes none.
  const auto mail = ParseUrl(u"mailto:a@h.example").value();
  UrlFailure failure{UrlError::kNotHttp};
  EXPECT_FALSE(ParseUrl(u"a", &mail, &failure));
  EXPECT_EQ(failure.error, UrlError::kNoScheme);
}

TEST(ParseHttpUrl, TakesOnlyAbsoluteHttpAndHttpsUrls) {
  UrlFailure failure;
  EXPECT_EQ(ParseHttpUrl(u"HTTPS://Пример.Localhost:8080/a", &failure).value().Href(),
            "https://xn--e1afmkfd.localhost:8080/a");
  for (const std::u16string_view input : {u"ftp://h.example/", u"mailto:a@h.example",
                                          u"javascript:go()", u"file:///etc/passwd"}) {
    failure = {};
    EXPECT_FALSE(ParseHttpUrl(input, &failure)) << std::string(input.begin(), input.end());
    EXPECT_EQ(failure.error, UrlError::kNotHttp);
  }
  EXPECT_FALSE(ParseHttpUrl(u"http://[::1:8080/", &failure));
  EXPECT_EQ(failure.error, UrlError::kIpv6Unclosed);
}

TEST(FailureText, SaysTheReasonInTheProcesssLanguage) {
  const Language language = CurrentLanguage();
  SetLanguage(Language::kEnglish);
  EXPECT_EQ(FailureText({UrlError::kIpv6Unclosed}),
            "not a URL: the IPv6 address lacks its closing ']'");
  EXPECT_EQ(FailureText({UrlError::kNotHttp}), "not an http or https URL");
  // A character is named, a control character or a space by its number
  // alone, so that no escape sequence reaches a terminal.
  EXPECT_EQ(FailureText({UrlError::kHostCharacter, U'^'}),
            "not a URL: a host may not hold the character '^' (U+005E)");
  EXPECT_EQ(FailureText({UrlError::kHostCharacter, 0x1B}),
            "not a URL: a host may not hold the character U+001B");
  EXPECT_EQ(FailureText({UrlError::kHostCharacter, U' '}),
            "not a URL: a host may not hold the character U+0020");
  SetLanguage(Language::kRussian);
  EXPECT_EQ(FailureText({UrlError::kPortOutOfRange}), "не адрес: порт больше 65535");
  SetLanguage(language);
}

TEST(IsCrawlable, OnlyHttpAndHttps) {
  for (const std::u16string_view input :
       {u"http://h.example/", u"https://h.example/", u"HTTPS://h.example"}) {
    EXPECT_TRUE(IsCrawlable(ParseUrl(input).value()));
  }
  for (const std::u16string_view input :
       {u"ftp://h.example/", u"ws://h.example/", u"file:///etc/passwd", u"mailto:a@h.example",
        u"javascript:alert(1)", u"data:text/html,x", u"tel:123", u"about:blank"}) {
    const auto url = ParseUrl(input);
    ASSERT_TRUE(url.has_value()) << std::string(input.begin(), input.end());
    EXPECT_FALSE(IsCrawlable(*url)) << url->Href();
  }
}

TEST(DisplayHost, ShowsUnicodeWhereABrowserWould) {
  const struct {
    std::string_view host;
    std::u16string_view shown;
  } cases[] = {
      // One script in each label.
      {"xn--e1afmkfd.xn--p1ai", u"пример.рф"},
      {"www.xn--e1afmkfd.xn--80akhbyknj4f.", u"www.пример.испытание."},
      {"xn---123-u4dr2awjd.xn--p1ai", u"пример-123.рф"},
      {"xn--bcher-kva.example", u"bücher.example"},
      {"xn--abc-ldc.example", u"ab\u0301c.example"},
      {"xn--cella-sja.cat", u"cel·la.cat"},
      {"xn--hxargifdar.xn--qxam", u"ελληνικά.ελ"},
      {"xn--hxajbheg2az3al.com", u"παράδειγμα.com"},
      // Han with the kana, Hangul or Bopomofo, and Latin with them.
      {"xn--wgv71a119e.jp", u"日本語.jp"},
      {"xn--08j4gylj12hz80b0uhfup.jp", u"乾燥肌・石けん.jp"},
      {"xn--t-mfutbzh.jp", u"tシャツ.jp"},
      {"xn--3e0b707e.kr", u"한국.kr"},
      {"xn--5ekc305t.tw", u"ㄅㄆ中.tw"},
      // Scripts mixed in a label.
      {"xn--pypal-4ve.com", u"xn--pypal-4ve.com"},  // Cyrillic а among Latin letters
      {"xn--r-ylb8b42a.com", u"xn--r-ylb8b42a.com"},  // Greek, Latin and Cyrillic
      // Cyrillic made of Latin look-alikes: only under a Cyrillic top-level
      // label, which itself may be one.
      {"xn--80ak6aa92e.com", u"xn--80ak6aa92e.com"},  // аррӏе
      {"xn--n1aahb.org", u"xn--n1aahb.org"},          // сосо
      {"www.xn--e1aaa6bya.net", u"www.xn--e1aaa6bya.net"},  // ехрее
      {"xn--80ak6aa92e.xn--p1ai", u"аррӏе.рф"},
      {"xn--e1aaa6bya.xn--p1acf", u"ехрее.рус"},
      {"example.xn--p1acf", u"example.рус"},
      {"xn--p1acf", u"xn--p1acf"},  // no top-level label of its own
      // One label not to show keeps the whole host in ASCII.
      {"xn--e1afmkfd.xn--80ak6aa92e.com", u"xn--e1afmkfd.xn--80ak6aa92e.com"},
      // Characters not to show: a middle dot but in "l·l", U+30FB between
      // letters that are not Japanese, look-alikes of punctuation,
      // invisible ones, a combining mark twice.
      {"xn--ab-0ea.cat", u"xn--ab-0ea.cat"},
      {"xn--ab-3n4a.jp", u"xn--ab-3n4a.jp"},
      {"xn--abc-vjc.com", u"xn--abc-vjc.com"},   // U+0338
      {"xn--abc-eq0a.com", u"xn--abc-eq0a.com"},  // U+2027
      {"xn--ab-m1t.com", u"xn--ab-m1t.com"},     // U+200D
      {"xn--abc-ldca.com", u"xn--abc-ldca.com"},  // U+0301 U+0301
      // Labels that ToUnicode refuses.
      {"xn--a.test", u"xn--a.test"},
      {"xn--ab-x3t.com", u"xn--ab-x3t.com"},  // U+2028
      {"xn--abc-.com", u"xn--abc-.com"},      // "abc"
      // No punycode at all.
      {"www.example.org", u"www.example.org"},
      {"127.0.0.1", u"127.0.0.1"},
      {"[::1]", u"[::1]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayHost(c.host), c.shown) << c.host;
  }
}

TEST(ParseUrl, LongHostileInputsInLinearTime) {
  // Each would take quadratic time if a step re-read all before it.
  const std::u16string slashes = u"http://h.example" + std::u16string(200000, u'/');
  EXPECT_EQ(ParseUrl(slashes).value().path.size(), 200000u);
  const std::u16string dots = u"http://h.example/" + std::u16string(100000, u'.') + u"/..";
  EXPECT_TRUE(ParseUrl(dots).has_value());
  std::u16string ats = u"http://";
  for (int i = 0; i < 50000; ++i) ats += u"a@";
  EXPECT_EQ(ParseUrl(ats + u"h.example/").value().host, "h.example");
  std::u16string ups = u"http://h.example/";
  for (int i = 0; i < 50000; ++i) ups += u"../";
  EXPECT_EQ(ParseUrl(ups).value().path, "/");
}

}  // namespace
}  // namespace tessarin::web
