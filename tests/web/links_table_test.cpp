// SiteLinks::FromLinksTable (the links table of tessarin-collect read back)
// and the report's site_* columns that it and a crawl give.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessarin/link_list.h"
#include "tessarin/messages.h"
#include "tessarin/process.h"
#include "tessarin/report.h"
#include "tessarin/web/site_links.h"

namespace tessarin::web {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

LinkList Site() { return LinkList(u"https://a.example/\r\nhttps://b.example/=x\r\n"); }

TEST(LinksTableTest, ReadsCsvAndJsonLinesAlike) {
  const std::string csv = std::string(kBom) +
                          "page,link,site_line,rel,anchor,nofollow\r\n"
                          "http://s.test/,https://a.example/,1,nofollow,\"A, \"\"quoted\"\"\",yes\r\n"
                          "http://s.test/2,https://a.example/,1,,'=sum,no\r\n"
                          "http://s.test/3,https://b.example/=x,2,ugc,'x,yes\r\n"
                          "http://s.test/4,https://c.example/,,,,no\r\n";
  const std::string jsonl =
      "{\"page\":\"http://s.test/\",\"link\":\"https://a.example/\",\"site_line\":1,"
      "\"rel\":\"nofollow\",\"anchor\":\"A, \\\"quoted\\\"\",\"nofollow\":true}\n"
      "{\"nofollow\":false,\"anchor\":\"=sum\",\"rel\":\"\",\"site_line\":1,"
      "\"link\":\"https://a.example/\",\"page\":\"http://s.test/2\",\"extra\":null}\n"
      "{\"page\":\"http://s.test/3\",\"link\":\"https:\\/\\/b.example\\/=x\",\"site_line\":2,"
      "\"rel\":\"ugc\",\"anchor\":\"'x\",\"nofollow\":true}\n"
      "{\"page\":\"http://s.test/4\",\"link\":\"https://c.example/\",\"site_line\":null,"
      "\"rel\":\"\",\"anchor\":\"\",\"nofollow\":false}\n";
  for (const std::string& table : {csv, jsonl}) {
    SCOPED_TRACE(table);
    const SiteLinks seen = SiteLinks::FromLinksTable(table, Site());
    ASSERT_NE(seen.First(0), nullptr);
    EXPECT_EQ(seen.First(0)->page, "http://s.test/");
    EXPECT_EQ(seen.First(0)->rel, u"nofollow");
    EXPECT_EQ(seen.First(0)->anchor, u"A, \"quoted\"");
    EXPECT_TRUE(seen.First(0)->nofollow);
    EXPECT_TRUE(seen.Followed(0));  // the second occurrence
    ASSERT_NE(seen.First(1), nullptr);
    EXPECT_EQ(seen.First(1)->anchor, u"'x");  // no apostrophe was added before x
    EXPECT_FALSE(seen.Followed(1));
    EXPECT_EQ(seen.Lines(), 2);
  }
}

TEST(LinksTableTest, ReadsAnEmptyFileAsTheJsonLinesTableOfNoLinks) {
  LinkList site;
  site.Add(u"https://a.example/");
  const web::SiteLinks seen = web::SiteLinks::FromLinksTable("", site);
  EXPECT_EQ(seen.First(0), nullptr);
  EXPECT_FALSE(seen.Followed(0));
}

TEST(LinksTableTest, RefusesWhatItCannotReadNamingTheLine) {
  SetLanguage(Language::kEnglish);
  const std::string header = "page,link,site_line,rel,anchor,nofollow\r\n";
  const struct {
    std::string table;
    std::string message;
  } cases[] = {
      {"\xEF\xBB\xBF", "line 1: no page column"},
      {"page,link,rel,anchor,nofollow\r\n", "line 1: no site_line column"},
      {header + "p,https://a.example/,1,,,no\r\np,x\r\n", "line 3: 2 fields where the header has 6"},
      {header + "p,https://a.example/,1,,\"open,no\r\n", "line 2: a quoted field is not closed"},
      {header + "p,https://a.example/,x1,,,no\r\n", "line 2: wrong value in the site_line column"},
      {header + "p,https://a.example/,1,,,maybe\r\n",
       "line 2: wrong value in the nofollow column"},
      {header + "p,https://a.example/,3,,,no\r\n",
       "line 2: site_line 3 is beyond the 2 lines of the site list: the table was not collected "
       "with this site list"},
      {header + "p,https://b.example/=x,1,,,no\r\n",
       "line 2: the link is not line 1 of the site list: the table was not collected with this "
       "site list"},
      {"{\"page\":\"p\"}\n", "line 1: no link column"},
      {"{\"page\":\"p\",}\n", "line 1: not a JSON object of strings, numbers, true, false and null"},
      {"{\"page\":\"p\"} x\n", "line 1: not a JSON object of strings, numbers, true, false and null"},
      {"{\"page\":\"\\u12\"}", "line 1: not a JSON object of strings, numbers, true, false and null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    try {
      (void)SiteLinks::FromLinksTable(c.table, Site());
      ADD_FAILURE() << "not refused";
    } catch (const LinksTableError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  SetLanguage(Language::kRussian);
}

// Any bytes: read or refused, never a crash (the fuzz target goes further).
TEST(LinksTableTest, TakesAnyPrefixOfATable) {
  const std::string table =
      "{\"page\":\"p\",\"link\":\"https://a.example/\",\"site_line\":1,\"rel\":\"\\ud83d\\ude00\","
      "\"anchor\":\"\\ud800\",\"nofollow\":false}\n";
  for (std::size_t size = 0; size <= table.size(); ++size) {
    try {
      (void)SiteLinks::FromLinksTable(table.substr(0, size), Site());
    } catch (const LinksTableError&) {
    }
  }
  const SiteLinks seen = SiteLinks::FromLinksTable(table, Site());
  EXPECT_EQ(seen.First(0)->rel, u"\U0001F600");
  EXPECT_EQ(seen.First(0)->anchor, u"\uFFFD");
}

// The site_* columns: the first occurrence of the row's site line, and
// nofollow_only across every site line that holds the entry.
TEST(ReportSiteLinksTest, AddsTheSiteColumnsOnlyWhenGiven) {
  const LinkList loaded(u"https://a.example/\r\nhttps://blog.a.example/\r\nhttps://b.example/\r\n");
  const std::string table =
      "page,link,site_line,rel,anchor,nofollow\r\n"
      "http://s.test/,https://a.example/,1,nofollow,=A,yes\r\n"
      "http://s.test/,https://blog.a.example/,2,,Blog,no\r\n"
      "http://s.test/,https://b.example/,3,sponsored,B,yes\r\n"
      "http://s.test/2,https://b.example/,3,,B2,yes\r\n";
  const SiteLinks seen = SiteLinks::FromLinksTable(table, loaded);
  LinkList site = loaded;
  LinkList expected(u"a.example\r\nb.example\r\nmissing.example\r\n");
  RunProgress no_progress;
  const ResultLists results =
      ProcessLists(site, expected, no_progress, {.report = RunReport::kRows, .threads = 1});
  const ReportSiteLinks site_links(seen, site, *results.report);
  EXPECT_EQ(site_links.nofollow_only, (std::vector<bool>{false, true, false}));

  const std::string plain = EncodeReport(*results.report, ReportFormat::kCsv);
  EXPECT_EQ(plain.find("site_page"), std::string::npos);
  const std::string csv = EncodeReport(*results.report, ReportFormat::kCsv, ';', &site_links);
  EXPECT_EQ(csv.substr(3, csv.find("\r\n") - 3),
            "expected_line;entry;list;site_line;site_text;site_lines;partial;hint;"
            "hint_site_line;hint_site_text;site_page;site_rel;site_anchor;site_nofollow_only");
  EXPECT_NE(csv.find(";http://s.test/;nofollow;'=A;no\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(";http://s.test/;sponsored;B;yes\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("missing.example;black;;;0;no;;;;;;;\r\n"), std::string::npos) << csv;
  const std::string jsonl =
      EncodeReport(*results.report, ReportFormat::kJsonLines, ',', &site_links);
  EXPECT_NE(jsonl.find("\"site_page\":\"http://s.test/\",\"site_rel\":\"nofollow\","
                       "\"site_anchor\":\"=A\",\"site_nofollow_only\":false}"),
            std::string::npos)
      << jsonl;
  EXPECT_NE(jsonl.find("\"site_page\":null,\"site_rel\":null,\"site_anchor\":null,"
                       "\"site_nofollow_only\":null}"),
            std::string::npos)
      << jsonl;
}

}  // namespace
}  // namespace tessarin::web
