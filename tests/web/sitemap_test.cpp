#include "tessarin/web/sitemap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessarin::web {
namespace {

using Locs = std::vector<std::string>;

TEST(SitemapTest, UrlsetAndIndex) {
  const Sitemap urlset = ParseSitemap(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
      "  <url>\n"
      "    <loc>https://www.example.org/</loc>\n"
      "    <lastmod>2005-01-01</lastmod>\n"
      "    <changefreq>monthly</changefreq>\n"
      "  </url>\n"
      "  <url><loc>\n\t https://www.example.org/catalog?item=12&amp;desc=vacation_hawaii "
      "\r\n</loc></url>\n"
      "</urlset>\n");
  EXPECT_FALSE(urlset.index);
  EXPECT_EQ(urlset.locs, (Locs{"https://www.example.org/",
                               "https://www.example.org/catalog?item=12&desc=vacation_hawaii"}));

  const Sitemap index = ParseSitemap(
      "\xEF\xBB\xBF<?xml version='1.0'?>\n"
      "<sitemapindex xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'>\n"
      "<sitemap><loc>http://www.example.org/sitemap1.xml.gz</loc><lastmod>2004-10-01</lastmod></"
      "sitemap>\n"
      "<sitemap><loc>http://www.example.org/sitemap2.xml.gz</loc></sitemap>\n"
      "</sitemapindex>");
  EXPECT_TRUE(index.index);
  EXPECT_EQ(index.locs, (Locs{"http://www.example.org/sitemap1.xml.gz",
                              "http://www.example.org/sitemap2.xml.gz"}));
}

TEST(SitemapTest, OnlyTheEntriesOwnLocs) {
  const Sitemap sitemap = ParseSitemap(
      "<urlset xmlns:image='http://www.google.com/schemas/sitemap-image/1.1'>"
      "<loc>http://example.org/not-in-an-entry</loc>"
      "<url><loc>http://example.org/page</loc>"
      "<image:image><image:loc>http://example.org/picture.jpg</image:loc></image:image>"
      "<loc/></url>"
      "<sitemap><loc>http://example.org/wrong-entry</loc></sitemap>"
      "</urlset>");
  EXPECT_EQ(sitemap.locs, (Locs{"http://example.org/page"}));
  // Neither a urlset nor an index: nothing.
  EXPECT_TRUE(ParseSitemap("<rss><url><loc>http://example.org/</loc></url></rss>").locs.empty());
  EXPECT_TRUE(
      ParseSitemap("<!DOCTYPE html><html><body>http://example.org/</body></html>").locs.empty());
  EXPECT_TRUE(ParseSitemap("").locs.empty());
}

TEST(SitemapTest, MarkupAroundAndInsideTheLoc) {
  const struct {
    std::string xml;
    Locs locs;
  } cases[] = {
      {"<sm:urlset "
       "xmlns:sm='http://www.sitemaps.org/schemas/sitemap/0.9'><sm:url><sm:loc>http://example.org/"
       "a</sm:loc>"
       "</sm:url></sm:urlset>",
       {"http://example.org/a"}},
      {"<URLSET><URL><LOC>http://example.org/upper</LOC></URL></URLSET>",
       {"http://example.org/upper"}},
      {"<urlset><url><loc><![CDATA[http://example.org/?a=1&b=<2>]]></loc></url></urlset>",
       {"http://example.org/?a=1&b=<2>"}},
      {"<urlset><url><loc> <![CDATA[http://example.org/]]>x&amp;y </loc></url></urlset>",
       {"http://example.org/x&y"}},
      {"<urlset><url><loc>http://example.org/"
       "&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#X43;&#x416;&#128512;</loc></url>"
       "</urlset>",
       {"http://example.org/<>&'\"ABC\xD0\x96\xF0\x9F\x98\x80"}},
      {"<urlset><!-- <url><loc>http://example.org/commented</loc></url> "
       "--><url><loc>http://example.org/b</loc></url>"
       "</urlset>",
       {"http://example.org/b"}},
      {"<?xml version='1.0'?><?style href='x>y'?><urlset a='>' b=\"/>\"><url "
       "x='<loc>'><loc>http://example.org/q</loc>"
       "</url></urlset>",
       {"http://example.org/q"}},
      {"<urlset><url><loc>http://example.org/<b>bold</b>/c</loc></url></urlset>",
       {"http://example.org/bold/c"}},
      // References that are not the predefined five drop the loc.
      {"<urlset><url><loc>http://example.org/&nbsp;</loc></url><url><loc>http://example.org/ok</"
       "loc></url></urlset>",
       {"http://example.org/ok"}},
      {"<urlset><url><loc>http://example.org/&amp</loc></url></urlset>", {}},
      {"<urlset><url><loc>http://example.org/&#0;&#xD800;</loc></url></urlset>", {}},
      {"<urlset><url><loc>http://example.org/&#x110000;</loc></url></urlset>", {}},
      {"<urlset><url><loc>   </loc></url><url><loc></loc></url></urlset>", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(ParseSitemap(c.xml).locs, c.locs);
  }
}

TEST(SitemapTest, MalformedAndTruncatedFilesKeepWhatWasWhole) {
  const std::string whole =
      "<urlset><url><loc>http://example.org/1</loc></url><url><loc>http://example.org/2</loc></"
      "url></urlset>";
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const Locs locs = ParseSitemap(whole.substr(0, cut)).locs;
    const std::size_t first_end = whole.find("</loc>") + 5;
    const std::size_t second_end = whole.rfind("</loc>") + 5;
    const std::size_t expected = (cut > first_end ? 1 : 0) + (cut > second_end ? 1 : 0);
    ASSERT_EQ(locs.size(), expected);
  }
  const struct {
    std::string xml;
    Locs locs;
  } cases[] = {
      {"<urlset><url><loc>http://example.org/a</url><url><loc>http://example.org/b</loc></url>",
       {"http://example.org/b"}},
      {"<urlset><url><loc>http://example.org/<![CDATA[never closed", {}},
      {"<urlset><url><loc>http://example.org/<!-- never closed", {}},
      {"<urlset><url><loc>http://example.org/a</loc></url><url <loc>x", {"http://example.org/a"}},
      {"<urlset><url><loc>http://example.org/a</loc></url><url "
       "a='unclosed><loc>http://example.org/b</loc>",
       {"http://example.org/a"}},
      {"<<<>>></></><urlset><url><loc>http://example.org/c</loc></url>", {}},
      {"<urlset>\x01\xFF<url><loc>http://example.org/\xFF</loc></url>",
       {"http://example.org/\xFF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(ParseSitemap(c.xml).locs, c.locs);
  }
}

// Entities a DTD declares are never expanded: a "billion laughs" file gives
// nothing but the plain locs.
TEST(SitemapTest, DeclaredEntitiesAreNotExpanded) {
  const Sitemap sitemap = ParseSitemap(
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE urlset [\n"
      "  <!ENTITY lol \"lol\">\n"
      "  <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
      "  <!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n"
      "  <!ENTITY lol9 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
      "  <!ENTITY site SYSTEM \"file:///etc/passwd\">\n"
      "  <!ENTITY angle \"]>\">\n"
      "]>\n"
      "<urlset>"
      "<url><loc>http://example.org/&lol9;</loc></url>"
      "<url><loc>&site;</loc></url>"
      "<url><loc>http://example.org/plain</loc></url>"
      "</urlset>");
  EXPECT_EQ(sitemap.locs, (Locs{"http://example.org/plain"}));
}

TEST(SitemapTest, LimitsOnLocs) {
  std::string xml = "<urlset>";
  for (std::size_t i = 0; i < kMaxSitemapLocs + 10; ++i) {
    xml += "<url><loc>http://example.org/" + std::to_string(i) + "</loc></url>";
  }
  xml += "</urlset>";
  const Sitemap sitemap = ParseSitemap(xml);
  ASSERT_EQ(sitemap.locs.size(), kMaxSitemapLocs);
  EXPECT_EQ(sitemap.locs.back(), "http://example.org/" + std::to_string(kMaxSitemapLocs - 1));

  const std::string longest = "http://example.org/" + std::string(kMaxSitemapLocBytes - 19, 'x');
  const std::string too_long = longest + "x";
  EXPECT_EQ(
      ParseSitemap("<urlset><url><loc>  " + longest + "\n</loc></url><url><loc>" + too_long +
                   "</loc></url><url><loc>" + std::string(1'000'000, 'y') + "</loc></url></urlset>")
          .locs,
      (Locs{longest}));
}

TEST(SitemapTest, LooksGzipped) {
  EXPECT_TRUE(LooksGzipped(std::string_view("\x1F\x8B\x08\x00", 4)));
  EXPECT_FALSE(LooksGzipped("\x1F"));
  EXPECT_FALSE(LooksGzipped(""));
  EXPECT_FALSE(LooksGzipped("<?xml"));
}

}  // namespace
}  // namespace tessarin::web
