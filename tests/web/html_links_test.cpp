// ExtractLinks over small pages, one hard case each.
#include "tessarin/web/html_links.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "test_text.h"

namespace tessarin::web {
namespace {

using testing::U16;
using testing::U8;

// The links of a page, one per line: "href", then " rel=..." where it has
// one, " [anchor]" and " area" where it is one.
std::string Described(std::string_view page) {
  const PageLinks links = ExtractLinks(U16(page));
  std::string described;
  for (const PageLink& link : links.links) {
    if (!described.empty()) described += '\n';
    described += U8(link.href);
    if (!link.rel.empty()) described += " rel=" + U8(link.rel);
    described += " [" + U8(link.anchor) + "]";
    if (link.area) described += " area";
  }
  return described;
}

struct PageCase {
  const char* page;
  const char* links;
};

class LinksOfPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(LinksOfPage, AreTheStandardTokenisersLinks) {
  EXPECT_EQ(Described(GetParam().page), GetParam().links) << GetParam().page;
}

INSTANTIATE_TEST_SUITE_P(
    Hrefs, LinksOfPage,
    ::testing::Values(
        // Kept as written: relative, unresolved, spaces and all.
        PageCase{"<a href=../up>u</a><a href='?q'>q</a><a href=\"//h.example/\">h</a>",
                 "../up [u]\n?q [q]\n//h.example/ [h]"},
        PageCase{"<a href=\" x \n\">t</a>", " x \n [t]"},
        PageCase{"<a href=\"a\r\nb\rc\">t</a>", "a\nb\nc [t]"},
        // Character references in the value.
        PageCase{"<a href=\"?a=1&amp;b=2\">t</a>", "?a=1&b=2 [t]"},
        PageCase{"<a href=\"?a=1&amp\">t</a>", "?a=1& [t]"},
        PageCase{"<a href=\"?x=&amp;y&ampz\">t</a>", "?x=&y&ampz [t]"},
        PageCase{"<a href=\"?&notit;\">t</a>", "?&notit; [t]"},
        PageCase{"<a href=\"?&not=1&notin;&not \">t</a>", "?&not=1∉¬  [t]"},
        PageCase{"<a href=\"&#x41;&#66;&#X43&#0;&#xD800;&#x110000;&#128;&#x81;&#x9F;\">t</a>",
                 "ABC\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xE2\x82\xAC\xC2\x81\xC5\xB8 [t]"},
        PageCase{"<a href=\"&#;&#x;&#xG&nosuch;&\">t</a>", "&#;&#x;&#xG&nosuch;& [t]"},
        PageCase{"<a href=\"&NotNestedGreaterGreater;&acE;\">t</a>",
                 "\xE2\xAA\xA2\xCC\xB8\xE2\x88\xBE\xCC\xB3 [t]"},
        PageCase{"<a href=\"&#99999999999999999999;\">t</a>", "\xEF\xBF\xBD [t]"},
        // Quoting forms, duplicates, names in any case.
        PageCase{"<A HREF=x>t</A><a hReF = 'y' >u</a><a href=z/>v</a>", "x [t]\ny [u]\nz/ [v]"},
        PageCase{"<a href=first href=second>t</a>", "first [t]"},
        PageCase{"<a x=\"href=no\" href=yes>t</a>", "yes [t]"},
        PageCase{"<a/href=s>t</a><a =href=no>t</a><a href>e</a>", "s [t]\n [e]"},
        PageCase{"<a href=\"q>x\">t</a><a href=u\"v'w>t</a>", "q>x [t]\nu\"v'w [t]"},
        PageCase{"<a>no href</a><a name=x>none</a>", ""},
        PageCase{"<area href=/m alt=' Map  one '><AREA HREF=/n>",
                 "/m [Map one] area\n/n [] area"}));

INSTANTIATE_TEST_SUITE_P(
    RelAndAnchor, LinksOfPage,
    ::testing::Values(
        PageCase{"<a href=a rel=NOFOLLOW>t</a><a href=b rel=' nofollow\tnoopener '>t</a>"
                 "<a href=c rel=sponsored>t</a><a href=d rel=\"UGC  Sponsored\">t</a>",
                 "a rel=nofollow [t]\nb rel=nofollow noopener [t]\nc rel=sponsored [t]\n"
                 "d rel=ugc sponsored [t]"},
        PageCase{"<a href=x>  one\n\t<b>two</b>  &amp; &lt;three&gt;&nbsp;</a>",
                 "x [one two & <three>\xC2\xA0]"},
        PageCase{"<a href=x>a<script>no</script><style>no</style><template>no</template>b</a>",
                 "x [ab]"},
        PageCase{"<a href=x>a<textarea>&amp;t</textarea><title>i</title></a>", "x [a&ti]"},
        PageCase{"<a href=x><img src=i alt=' Logo '></a><a href=y><IMG alt=no>Text</a>",
                 "x [Logo]\ny [Text]"},
        PageCase{"<a href=x><img alt=first><image alt=second></a>", "x [first]"},
        // The next <a> closes the one open; an unclosed one ends at the end.
        PageCase{"<a href=1>one<a href=2>two</a> out", "1 [one]\n2 [two]"},
        PageCase{"<a href=1>one<a>none</a> out", "1 [one]"},
        PageCase{"<p><a href=1>open <div>to the end", "1 [open to the end]"},
        PageCase{"<a href=1>one<area href=2>two</a>", "1 [onetwo]\n2 [] area"}));

INSTANTIATE_TEST_SUITE_P(
    NotLinks, LinksOfPage,
    ::testing::Values(
        PageCase{"<script><a href=s></script><style><a href=s></style><a href=x>t</a>", "x [t]"},
        PageCase{"<!-- <a href=c> --><!--><a href=1>t</a><!---><a href=2>t</a>", "1 [t]\n2 [t]"},
        PageCase{"<!-- -- --!><a href=1>t</a><!-- --!-><a href=no> -->", "1 [t]"},
        PageCase{"<?php <a href=no> ?><a href=1>t</a></ <a href=no>><a href=2>t</a>",
                 "1 [t]\n2 [t]"},
        PageCase{"<!DOCTYPE html \"<a href=no>\"><![CDATA[<a href=no>]]><a href=1>t</a>", "1 [t]"},
        PageCase{"<template><a href=t></a><template><a href=u></template><a href=v></template>"
                 "<a href=1>t</a>",
                 "1 [t]"},
        PageCase{"</template><a href=1>t</a>", "1 [t]"},
        PageCase{"<template><xmp></template><a href=n></xmp></template><a href=1>t</a>", "1 [t]"},
        // In a template that starts with a <col>, other start tags are ignored.
        PageCase{"<template><meta><col><xmp></template><a href=1>t</a>", "1 [t]"},
        PageCase{"<textarea><a href=t></textarea><title><a href=t></TITLE ><a href=1>t</a>",
                 "1 [t]"},
        PageCase{"<xmp><a href=n></xmp><iframe><a href=n></iframe><noembed><a href=n></noembed>"
                 "<noframes><a href=n></noframes><a href=1>t</a>",
                 "1 [t]"},
        PageCase{"<title><a href=no></titles></title x=\"y\"><a href=1>t</a>", "1 [t]"},
        PageCase{"<plaintext></plaintext><a href=no>", ""},
        PageCase{"<noscript><a href=1>t</a></noscript>", "1 [t]"},
        // Script data: "<!--" escapes, "<script>" in that escapes twice.
        PageCase{"<script><!-- </script><a href=1>t</a>", "1 [t]"},
        PageCase{"<script><!-- <script> </script> <a href=no> --> </script><a href=1>t</a>",
                 "1 [t]"},
        PageCase{"<script><!-- <script> --> </script><a href=1>t</a>", "1 [t]"},
        PageCase{"<script></scripts><a href=no></script/><a href=1>t</a>", "1 [t]"},
        PageCase{"<script><a href=no>", ""},
        // A page that ends in a tag drops it.
        PageCase{"<a href=x", ""}, PageCase{"<a href=\"x>", ""},
        PageCase{"<a href=x>t</a><a", "x [t]"}, PageCase{"<a href=x>t<", "x [t<]"},
        PageCase{"<a href=x>t</", "x [t</]"}));

// SVG's <a>, with href or xlink:href (href first), where foreign content
// begins and ends, and how it is tokenised.
INSTANTIATE_TEST_SUITE_P(
    ForeignContent, LinksOfPage,
    ::testing::Values(
        PageCase{"<svg><a href=a><text>A</text></a><a XLINK:HREF=b rel=nofollow>B</a></svg>",
                 "a [A]\nb rel=nofollow [B]"},
        PageCase{"<svg><a xlink:href=no href=c>C</a><a href=d xlink:href=no>D</a></svg>",
                 "c [C]\nd [D]"},
        PageCase{"<svg><a xlink:href=e>E</a></svg><a xlink:href=no>x</a><a href=f>F</a>",
                 "e [E]\nf [F]"},
        PageCase{"<template><svg><a xlink:href=no>x</a></svg></template>"
                 "<svg><!-- <a xlink:href=no> --><a xlink:href='g'/></svg>",
                 "g []"},
        PageCase{"<svg><script><![CDATA[ if (a < b) s = '<a href=no>'; ]]></script>"
                 "<style>a{}</style><a xlink:href=h>H</a></svg>",
                 "h [H]"},
        PageCase{"<svg><a xlink:href=i>I<rect/></svg> out<svg><a xlink:href=j>J<p>out",
                 "i [I]\nj [J]"},
        PageCase{"<svg><foreignObject><a href=k>K</a><a xlink:href=no>x</a></foreignObject>"
                 "<a xlink:href=l>L</a></svg>",
                 "k [K]\nl [L]"},
        PageCase{"<math><a href=no>x</a><mi><a href=m>M</a></mi></math>", "m [M]"}));

TEST(ExtractLinks, TakesTheFirstBaseHrefOutsideTemplates) {
  EXPECT_FALSE(ExtractLinks(u"<base target=_top><a href=x>").base_href);
  EXPECT_EQ(ExtractLinks(u"<template><base href=/t></template><base target=f>"
                         u"<BASE HREF='/b/?a&amp;b'><base href=/c>")
                .base_href,
            u"/b/?a&b");
}

TEST(ExtractLinks, ReadsMetaRobotsNofollow) {
  struct Case {
    const char16_t* page;
    bool nofollow;
  } cases[] = {
      {u"<meta name=robots content=nofollow>", true},
      {u"<META NAME=\"ROBOTS\" CONTENT=\"noindex, NOFOLLOW\">", true},
      {u"<meta name=robots content=none>", true},
      {u"<meta name=robots content='noindex,follow'>", false},
      {u"<meta name=googlebot content=nofollow>", false},
      {u"<meta name=robots content=nofollowing>", false},
      {u"<meta content=nofollow name=robots>", true},
      {u"<template><meta name=robots content=nofollow></template>", false},
      {u"<!-- <meta name=robots content=nofollow> -->", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractLinks(c.page).meta_nofollow, c.nofollow) << U8(c.page);
  }
}

TEST(ExtractLinks, CutsTheAnchorAt200CharactersAndReadsOnInLinearTime) {
  std::u16string page = u"<a href=x>";
  for (int i = 0; i < 150; ++i) page += u"\U0001F600 ";
  page += u"</a><a href=y>";
  // A long value and a long run of attributes cost no more than their length.
  page +=
      u"<b " + std::u16string(200000, u'z') + u"=1 title='" + std::u16string(200000, u'&') + u"'";
  for (int i = 0; i < 100000; ++i)
    page += u" a" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
  page += u">";
  const PageLinks links = ExtractLinks(page);
  ASSERT_EQ(links.links.size(), 2U);
  std::u16string expected;
  for (int i = 0; i < 100; ++i) expected += u"\U0001F600 ";
  expected.pop_back();
  EXPECT_EQ(links.links[0].anchor, expected);
  EXPECT_EQ(links.links[1].anchor, u"");
}

TEST(ExtractLinks, ReadsDeepAndMalformedForeignContentInLinearTime) {
  // Each would take quadratic time if an end tag looked through every open
  // element, or memory beyond the page's if every one were kept.
  std::u16string page = u"<svg><foreignObject><span><svg>";
  for (int i = 0; i < 100000; ++i) page += u"<g>";
  for (int i = 0; i < 100000; ++i) page += u"</x>";
  page += u"<a xlink:href=deep>d</a>";
  for (int i = 0; i < 100000; ++i) page += u"</g>";
  page += u"<a xlink:href=after>a</a>";
  const PageLinks links = ExtractLinks(page);
  ASSERT_EQ(links.links.size(), 2U);
  EXPECT_EQ(links.links[0].href, u"deep");
  EXPECT_EQ(links.links[1].href, u"after");
}

}  // namespace
}  // namespace tessarin::web
