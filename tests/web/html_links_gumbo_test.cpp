// ExtractLinks against the tree Gumbo builds, over pages made at random from
// the hard cases, and over pages of foreign content: the same links (href and
// kind, in the order of their tags) and the same base href (see
// gumbo_links.h).
//
// The random pages leave out what the two legitimately read otherwise:
// foreign content (<svg>, <math>), which ExtractLinks leaves at other end
// tags than the tree builder's where the page is malformed (it keeps no
// stack of HTML's elements: see html_links.h), and where this Gumbo is older
// than the standard (</p> leaves foreign content); <select> and <frameset>
// (where the tree builder drops an <a>, ExtractLinks takes it); NUL
// characters; and numeric references beyond 32 bits (Gumbo's value wraps
// round where the standard's is U+FFFD, as ExtractLinks's). The pages of
// foreign content are written out instead.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "gumbo_links.h"

// Gumbo leaks the strings of some tokens it drops (a DOCTYPE in a <noscript>
// in the head, for one): LeakSanitizer, where the build has it, leaves what
// Gumbo allocated to Gumbo.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgumbo.so\n"; }

namespace tessarin::web {
namespace {

using testing::GumboLinks;
using testing::PageLinkList;

// Pages made of the hard cases, then cut and mutated.
class PageMaker {
 public:
  explicit PageMaker(unsigned seed) : random_(seed) {}

  std::string Page() {
    std::string page;
    const int parts = Below(30);
    for (int i = 0; i < parts; ++i) page += Part();
    if (Below(4) == 0 && !page.empty()) page.resize(Below(static_cast<int>(page.size())));
    for (int i = Below(4); i > 0 && !page.empty(); --i) {
      // No hex digits: a reference beyond 32 bits is Gumbo's to wrap.
      static constexpr std::string_view kNoise = "<>/\"'=&;-! \n\rqz#x";
      page.insert(page.begin() + Below(static_cast<int>(page.size())),
                  kNoise[Below(kNoise.size())]);
    }
    return page;
  }

 private:
  int Below(std::size_t n) {
    return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random_));
  }

  template <std::size_t N>
  std::string_view Pick(const std::string_view (&choices)[N]) {
    return choices[Below(N)];
  }

  std::string Value() {
    static constexpr std::string_view kValues[] = {"x",
                                                   "../up",
                                                   "?q=1&amp;r=2",
                                                   "?a&amp",
                                                   "&notit;",
                                                   "&not=1",
                                                   "&notin;",
                                                   "&#x41;&#66",
                                                   "&#0;",
                                                   "&#x80;",
                                                   "&#xD800;",
                                                   "&#1114112;",
                                                   "//h.example/p",
                                                   " s ",
                                                   "a>b",
                                                   "a b",
                                                   "&amp=",
                                                   "&lt;x&gt;",
                                                   "",
                                                   "&AMP;",
                                                   "&Aacute",
                                                   "&AacuteX",
                                                   "&zwnj;",
                                                   "\xD0\xB6",
                                                   "a\r\nb",
                                                   "&frac12x",
                                                   "&frac12;",
                                                   "&CounterClockwiseContourIntegral;",
                                                   "&#X10FFFF;",
                                                   "&#x9F",
                                                   "&#x041;",
                                                   "&&amp;",
                                                   "&#",
                                                   "&#x",
                                                   "&;",
                                                   "a&b=c",
                                                   "x/",
                                                   "a`b",
                                                   "&NotEqualTilde;"};
    const std::string_view value = Pick(kValues);
    switch (Below(4)) {
      case 0:
        return std::string(value);
      case 1:
        return "'" + std::string(value) + "'";
      default:
        return "\"" + std::string(value) + "\"";
    }
  }

  std::string Attributes() {
    static constexpr std::string_view kNames[] = {"href", "HREF", "hReF", "rel", "alt", "x",
                                                  "href", "=",    "/",    "'",   "\""};
    std::string attributes;
    for (int i = Below(4); i > 0; --i) {
      attributes += Below(3) == 0 ? "\n" : " ";
      attributes += Pick(kNames);
      if (Below(4) != 0) attributes += std::string(Below(2) ? "=" : " = ") + Value();
    }
    if (Below(6) == 0) attributes += "/";
    return attributes;
  }

  std::string Part() {
    static constexpr std::string_view kTags[] = {
        "a",    "A",    "area",     "base",    "div",      "p",   "b",     "i",  "table",  "td",
        "tr",   "img",  "template", "br",      "span",     "li",  "ul",    "h1", "body",   "head",
        "html", "form", "image",    "caption", "colgroup", "col", "tbody", "th", "button", "nobr"};
    static constexpr std::string_view kRaw[] = {"script",   "style",  "textarea", "title",
                                                "xmp",      "iframe", "noembed",  "noframes",
                                                "noscript", "SCRIPT"};
    static constexpr std::string_view kInRaw[] = {
        "<a href=r>",   "</scrip", "</script",    "<!--",      "-->", "<script>",
        "</script>",    "--",      "</title>",    "</style >", "<",   "x",
        "</textarea/>", "</xmp>",  "</noscript>", "&amp;"};
    static constexpr std::string_view kOther[] = {"text",
                                                  " ",
                                                  "&amp;",
                                                  "<!-- <a href=c> -->",
                                                  "<!-->",
                                                  "<!--->",
                                                  "<!-- --!>",
                                                  "--!>",
                                                  "-->",
                                                  "<!--",
                                                  "<?php <a href=p> ?>",
                                                  "</ <a href=b>>",
                                                  "<!DOCTYPE html>",
                                                  "<![CDATA[<a href=d>]]>",
                                                  "</>",
                                                  "<",
                                                  "<3",
                                                  "</3",
                                                  "</template>",
                                                  "</a>",
                                                  "</A >",
                                                  "</table>",
                                                  "</td>",
                                                  "<!x>",
                                                  "<plaintext>"};
    switch (Below(8)) {
      case 6:
      case 7: {
        static constexpr std::string_view kLinkTags[] = {"a", "A", "area", "base", "AREA", "a"};
        return "<" + std::string(Pick(kLinkTags)) + (Below(2) ? " href=" : "\nHREF = ") + Value() +
               Attributes() + ">";
      }
      case 0:
      case 1: {
        const std::string_view tag = Pick(kTags);
        return "<" + std::string(tag) + Attributes() + ">";
      }
      case 2: {
        std::string raw = "<" + std::string(Pick(kRaw)) + Attributes() + ">";
        for (int i = Below(6); i > 0; --i) raw += Pick(kInRaw);
        return raw;
      }
      case 3:
        return "</" + std::string(Pick(kTags)) + ">";
      default:
        return std::string(Pick(kOther));
    }
  }

  std::mt19937 random_;
};

// Foreign content, page by page: the links of SVG (href, xlink:href), the
// tags that end it or lead back into HTML, and its tokenising.
TEST(ExtractLinksAgainstGumbo, FindsTheLinksOfForeignContent) {
  const char* const pages[] = {
      "<svg><a href=a>A</a><a xlink:href=b>B</a><a xlink:href=c href=d>D</a></svg>",
      "<svg><a XLINK:HREF=e /><g><a xlink:href='f'><text>F</text></a></g></svg>"
      "<a xlink:href=no>n</a><a href=g>g</a>",
      "<template><svg><a xlink:href=no></a></svg></template><svg><!-- <a xlink:href=no> -->"
      "</svg>",
      "<svg><style>a{}</style><a xlink:href=h>h</a></svg><script><a href=no></script>",
      "<svg><script><a xlink:href=i></script></svg>",
      "<svg><script><![CDATA[ if (a < b && c > d) x = '<a href=no>'; ]]></script>"
      "<a xlink:href=j>j</a></svg><![CDATA[<a href=k>]]>",
      "<svg><g><p><a xlink:href=no>x</a></p><a xlink:href=no>",
      "<svg><g><div><a href=l>",
      "<svg><foreignObject><a href=m>m</a><a xlink:href=no>n</a><svg><a xlink:href=n></svg>"
      "</foreignObject><a xlink:href=o>o</a></svg>",
      "<svg><title><a href=p>t</a></title><desc>d</desc><a xlink:href=q>q</a></svg>",
      "<math><mi><a href=r>r</a></mi><a href=no>?</a><annotation-xml encoding='Text/HTML'>"
      "<a href=s>s</a></annotation-xml><annotation-xml><svg><a xlink:href=t>t</a></svg>"
      "</annotation-xml><mtext><svg><a xlink:href=u></svg></mtext></math>",
      "<svg><svg><a xlink:href=v></a></svg></svg><svg/><a xlink:href=no>",
      "<svg><math><a xlink:href=w></a></math></svg><math><svg></svg><a xlink:href=no></math>",
      "<svg><font><a xlink:href=x></a></font><font color=red><a xlink:href=no></a></font>",
      "<svg><base href=/no><area href=no></svg><base href=/yes><area href=y>",
      "<a href=z>x<svg><a xlink:href=aa>y</a></svg>z</a><a xlink:href=no>",
      "<svg><template><a xlink:href=ab></a></template></svg>",
      "<table><tr><td><svg><a xlink:href=ac></a></svg></td></tr></table>",
      "<div><svg><g></div><p><a xlink:href=no></a>",
      "<svg><path/></path></g></html><a xlink:href=ak></svg><a href=al><svg></a>"
      "<a xlink:href=no><template><svg></template><a href=am>",
      "<svg><textarea><a xlink:href=ad></textarea><xmp><a xlink:href=ae></xmp>"
      "<noscript><a xlink:href=af></noscript><iframe><a xlink:href=ag></iframe>"
      "<title><style><a href=no></style></title><plaintext><a xlink:href=ah></svg>",
      "<svg><foreignObject><template><svg><a xlink:href=no></svg></template></foreignObject>"
      "<a xlink:href=ai></svg>",
      "<svg><linearGradient><stop/></LINEARGRADIENT><a xlink:href=aj></svg>",
  };
  for (const char* page : pages) {
    const PageLinkList ours = testing::ExtractedLinks(testing::U16(page));
    const PageLinkList gumbo = GumboLinks(page);
    EXPECT_EQ(ours.links, gumbo.links) << page;
    EXPECT_EQ(ours.base_href, gumbo.base_href) << page;
  }
}

// TESSARIN_HTML_SEED=N makes other pages, 400,000 of them, for a longer
// search by hand.
TEST(ExtractLinksAgainstGumbo, FindsTheLinksOfGumbosTree) {
  const char* seed = std::getenv("TESSARIN_HTML_SEED");
  PageMaker maker(seed != nullptr ? std::atoi(seed) : 20);
  int differences = 0;
  std::size_t links = 0;
  std::size_t bases = 0;
  for (int i = 0; i < (seed != nullptr ? 400000 : 20000) && differences < 5; ++i) {
    const std::string page = maker.Page();
    const PageLinkList gumbo = GumboLinks(page);
    const PageLinkList ours = testing::ExtractedLinks(testing::U16(page));
    links += gumbo.links.size();
    bases += gumbo.base_href.has_value();
    EXPECT_EQ(ours.links, gumbo.links) << page;
    EXPECT_EQ(ours.base_href, gumbo.base_href) << page;
    if (ours != gumbo) ++differences;
  }
  // The pages do make links to compare.
  EXPECT_GT(links, 10000U);
  EXPECT_GT(bases, 1000U);
}

}  // namespace
}  // namespace tessarin::web
