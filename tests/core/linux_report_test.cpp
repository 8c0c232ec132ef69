// MakeReport's rows on Linux, each checked against the plain reference model,
// which asks ICU and libpsl as the core does.
#include "tessarin/report.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "report_lists.h"
#include "report_reference.h"
#include "tessarin/classify.h"
#include "tessarin/normalize.h"
#include "test_text.h"

namespace tessarin {
namespace {

using testing::Black;
using testing::Example;
using testing::kNoLine;
using testing::Lists;
using testing::U16;
using testing::U8;
using testing::White;

std::string Describe(const ReportRow& row) {
  return std::to_string(row.expected_line) + " " + U8(row.entry) +
         (row.white ? " white " : " black ") + std::to_string(row.site_line) + " '" +
         U8(row.site_text) + "' " + std::to_string(row.site_lines) +
         (row.partial ? " partial " : " whole ") + std::string(HintName(row.hint)) + " " +
         std::to_string(row.hint_site_line) + " '" + U8(row.hint_site_text) + "'";
}

std::vector<std::string> Described(std::span<const ReportRow> rows) {
  std::vector<std::string> described;
  for (const ReportRow& row : rows) described.push_back(Describe(row));
  return described;
}

// MakeReport's rows, checked against the plain reference on the way.
ReportRows ReportOf(const Lists& lists) {
  ReportRows rows = MakeReport(lists.loaded_site, lists.site, lists.expected);
  EXPECT_EQ(Described(rows),
            Described(testing::ReferenceReport(lists.loaded_site, lists.site, lists.expected)));
  return rows;
}

TEST(MakeReportTest, ExampleGivesEvidenceAndHints) {
  EXPECT_EQ(Described(ReportOf(Example())),
            Described(std::vector<ReportRow>{
                White(0, "alpha.example", 0, "https://www.Alpha.example/page", 1, false),
                White(1, "beta.example", 1, "http://notbeta.example/", 1, true),
                Black(2, "www.epsilon.example", Hint::kWww, 3, "https://epsilon.example/"),
                Black(3, "пример.рф", Hint::kIdn, 2, "https://xn--e1afmkfd.xn--p1ai/путь"),
            }));
}

TEST(MakeReportTest, EveryOccurrenceInEveryLineCountsForBoundedness) {
  constexpr std::u16string_view kLoneSurrogateBefore = u"\xD835" u"alpha.example";
  const struct {
    std::u16string_view site;
    LinkList::Index site_lines;
    bool partial;
  } cases[] = {
      {u"xalpha.example.alpha.example", 1, false},  // the later one in the line
      {u"xalpha.example\r\nalpha.example-x\r\nb\r\nalpha.example", 3, false},  // a later line
      {u"xalpha.examplealpha.example_", 1, true},
      {u"alpha.example:8080\r\n", 1, false},
      {u"www.alpha.example", 1, false},
      {u"жalpha.example", 1, true},   // a Cyrillic letter
      {u"9alpha.example", 1, true},   // a digit
      {u"😀alpha.example", 1, false},  // a symbol beyond the BMP
      {u"𝐚alpha.example", 1, true},   // a letter beyond the BMP
      {kLoneSurrogateBefore, 1, false},
      // Combining marks (Mn, Mc, Me) and the joiners belong to a name.
      {u"a\u0308alpha.example", 1, true},
      {u"\u0903alpha.example", 1, true},
      {u"\u20DDalpha.example", 1, true},
      {u"\u200Calpha.example", 1, true},
      {u"\u200Dalpha.example", 1, true},
      {u"alpha.example\u0301", 1, true},
      {u"\u200Balpha.example", 1, false},  // a zero-width space is none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.site));
    const ReportRows rows = ReportOf(Lists(c.site, u"alpha.example"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].white);
    EXPECT_EQ(rows[0].site_line, 0);
    EXPECT_EQ(rows[0].site_lines, c.site_lines);
    EXPECT_EQ(rows[0].partial, c.partial);
  }
}

TEST(MakeReportTest, HintsComeInTheirOrderAndPointAtTheFirstLine) {
  const struct {
    const char* site;
    const char* entry;
    Hint hint;
    LinkList::Index line;
  } cases[] = {
      {"http://alpha.example/x", "\talpha.example\u00A0", Hint::kSpace, 0},
      {"www.alpha.example", " www.alpha.example", Hint::kSpace, 0},  // before www
      {"notepsilon.example\r\nepsilon.example:80", "www.epsilon.example", Hint::kWww, 1},
      {"notepsilon.example", "www.epsilon.example", Hint::kNone, kNoLine},  // not bounded
      {"http://пример.рф/", "xn--e1afmkfd.xn--p1ai", Hint::kIdn, 0},
      {"https://xn--e1afmkfd.xn--p1ai/", "Пример.рф", Hint::kIdn, 0},
      {"x.test\r\nblog.alpha.example\r\nwww.alpha.example", "shop.alpha.example", Hint::kSameSite,
       1},
      {"https://пример.рф/", "магазин.пример.рф", Hint::kSameSite, 0},
      {"b.co.uk/x", "shop.b.co.uk", Hint::kSameSite, 0},
      {"b.co.uk", "a.co.uk", Hint::kNone, kNoLine},                // a public suffix is no site
      {"co.uk\r\nx.gov.example", "gov.uk", Hint::kNone, kNoLine},  // a public suffix itself
      {"a.example", "www.", Hint::kNone, kNoLine},
      // The rest after "www." must be a whole host name, not a name's labels.
      {"shop.example.co.uk/x", "www.example.co.uk", Hint::kSameSite, 0},
      {"a.epsilon.example\r\nb@epsilon.example", "www.epsilon.example", Hint::kWww, 1},
      // The other IDNA form must be a valid host name: U+00A0 maps to a space.
      {"login page.example/", "login\u00A0page.example", Hint::kNone, kNoLine},
      {"http://a.example:8080/", "a.example\uFF1A8080", Hint::kNone, kNoLine},
      // A port is no part of the registrable domain.
      {"www.example.co.uk:8080", "shop.example.co.uk", Hint::kSameSite, 0},
      {"shop.example.co.uk", "www.example.co.uk:443", Hint::kSameSite, 0},
      // Unicode and punycode names of one domain are one site.
      {"https://xn--e1afmkfd.xn--80akhbyknj4f/", "магазин.пример.испытание", Hint::kSameSite, 0},
      {"https://магазин.пример.испытание/", "shop.xn--e1afmkfd.xn--80akhbyknj4f", Hint::kSameSite,
       0},
      {"x.test\r\nпример.xn--80akhbyknj4f", "shop.xn--e1afmkfd.испытание", Hint::kSameSite, 1},
      {"https://mu\u0308nchen.example/", "shop.münchen.example", Hint::kSameSite, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " | " + c.entry);
    const ReportRows rows = ReportOf(Lists(U16(c.site), U16(c.entry)));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].white);
    EXPECT_EQ(rows[0].hint, c.hint);
    EXPECT_EQ(rows[0].hint_site_line, c.line);
    if (c.line != kNoLine) {
      EXPECT_EQ(rows[0].hint_site_text, LinkList(U16(c.site)).WholeView(c.line));
    }
  }
}

TEST(MakeReportTest, RegistrableDomainsAreComparedAsTheNamesStand) {
  // The public suffix list is asked in UTF-8, where every lone surrogate
  // becomes U+FFFD; the domains compared are the names' own text.
  const std::u16string site = u"shop.a\xDC00" u"b.zz";
  const struct {
    std::u16string entry;
    Hint hint;
  } cases[] = {
      {u"www2.a\xDC00" u"b.zz", Hint::kSameSite},
      {u"www2.a\xDC01" u"b.zz", Hint::kNone},
      {u"www2.a\xFFFD" u"b.zz", Hint::kNone},
  };
  for (const auto& c : cases) {
    const ReportRows rows = ReportOf(Lists(site, c.entry));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].white);
    EXPECT_EQ(rows[0].hint, c.hint) << &c - cases;
  }
}

TEST(MakeReportTest, LongLinesAgreeWithTheClassification) {
  // Normalising reads 4096 units of the first site line and keeps its host,
  // all 4096 of them; the second normalises to nothing and stays whole, and
  // the search reads its first 4096 units.
  const std::u16string head(4090, u'a');
  const std::u16string first = head + u"bcdefghij/" + std::u16string(5000, u'p');
  const std::u16string second = u"/" + head + u"bcdefghij";
  const Lists lists(first + u"\r\n" + second,
                    u"bcdefg\r\nghij\r\n" + head + u"bcdefgZ\r\n" + head + u"bc\r\nbcdef");
  const ReportRows rows = ReportOf(lists);
  LinkList white, black;
  ClassifyLinks(lists.site, lists.expected, white, black, [] {});
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(white.Count(), 4);
  for (const ReportRow& row : rows) {
    SCOPED_TRACE(row.expected_line);
    EXPECT_EQ(row.white, row.expected_line != 1);
    if (!row.white) continue;
    EXPECT_EQ(row.site_line, 0);
    EXPECT_EQ(row.site_text, first);  // whole, as loaded
  }
  EXPECT_EQ(rows[2].entry.size(), LinkList::kMaxLineRead);  // cut as in the lists
  EXPECT_FALSE(rows[2].partial);                            // the whole line as read
  EXPECT_TRUE(rows[0].partial);
  EXPECT_EQ(rows[3].site_lines, 2);
  EXPECT_EQ(rows[4].site_lines, 2);
}

// An entry that stands past the part of a long site line that is read is
// missing, and the cut hint points at that line: the line read whole as
// normalising would leave it, so an entry in its path does not count.
TEST(MakeReportTest, CutHintPointsAtTheLongLineThatHoldsTheEntryPastWhatIsRead) {
  const std::u16string pad(LinkList::kMaxLineRead, u'x');
  const struct {
    std::u16string site;
    std::u16string entry;
    Hint hint;
    LinkList::Index line;
  } cases[] = {
      {u"c.example\r\nhttp://" + pad + u".B.example/path", u"b.example", Hint::kCut, 1},
      {u"/" + pad + u" b.example\r\nhttp://" + pad + u".b.example/", u"b.example", Hint::kCut, 0},
      {u"http://" + pad.substr(0, 4085) + u"b.example", u"b.example", Hint::kCut, 0},  // across
      {u"http://a.example/" + pad + u"b.example", u"b.example", Hint::kNone, kNoLine},  // a path
      {u"http://" + pad + u"b.example", u"c.example", Hint::kNone, kNoLine},
      // After space, before www.
      {u"b.example\r\nhttp://" + pad + u" b.example", u" b.example", Hint::kSpace, 0},
      {u"b.example\r\nhttp://" + pad + u" www.b.example", u"www.b.example", Hint::kCut, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    const ReportRows rows = ReportOf(Lists(c.site, c.entry));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].white);
    EXPECT_EQ(rows[0].hint, c.hint);
    EXPECT_EQ(rows[0].hint_site_line, c.line);
  }
}

TEST(MakeReportTest, NoSiteLinesAndNoEntries) {
  EXPECT_EQ(Described(ReportOf(Lists(u"", u"a.example\r\n\r\nwww.b.example"))),
            Described(std::vector<ReportRow>{Black(0, "a.example"), Black(2, "www.b.example")}));
  EXPECT_TRUE(ReportOf(Lists(u"a.example", u"\r\n\r\n")).empty());
}

// Random lists of host-like lines built from a few labels, some of them
// Cyrillic or punycode, so that entries often occur inside one another, at
// and away from the edges of names, and every hint comes up.
TEST(MakeReportTest, AgreesWithTheReferenceAndTheClassificationOnRandomLists) {
  const std::vector<std::u16string> labels = {
      u"a",  u"b",  u"ab",  u"www", u"xn--e1afmkfd", u"пример", u"xn--p1ai", u"рф",
      u"co", u"uk", u"com", u"a-b", u"x_y",          u"ж",      u"",
  };
  const std::u16string joints[] = {u".", u".", u".", u"", u"-", u":", u"/", u" "};
  std::mt19937 random(2025);
  const auto pick = [&](const auto& from) { return from[random() % std::size(from)]; };
  const auto host = [&] {
    std::u16string text = pick(labels);
    for (unsigned n = random() % 4; n > 0; --n) text += pick(joints) + pick(labels);
    return text;
  };
  std::map<Hint, int> hints;
  int partial = 0;
  for (int round = 0; round < 1500; ++round) {
    std::u16string site, expected;
    std::vector<std::u16string> site_hosts = {host()};
    for (unsigned n = random() % 7; n > 0; --n) {
      site_hosts.push_back(host());
      site += (random() % 2 ? u"https://" : u"") + site_hosts.back() + u"\r\n";
    }
    for (unsigned n = random() % 7; n > 0; --n) {
      std::u16string entry = host();
      if (random() % 4 == 0) {  // another name under a site host's domain, often
        const std::u16string& site_host = pick(site_hosts);
        entry = u"new" + site_host.substr(std::min(site_host.find(u'.'), site_host.size()));
      }
      if (random() % 4 == 0) entry = u"www." + entry;
      if (random() % 6 == 0) entry = u" " + entry;
      if (random() % 5 == 0) entry = testing::ReferenceOtherIdnaForm(entry);
      expected += entry + u"\r\n";
    }
    const Lists lists(site, expected);
    SCOPED_TRACE(U8(site) + " | " + U8(expected));
    const ReportRows rows = ReportOf(lists);
    LinkList white, black, report_white, report_black;
    ClassifyLinks(lists.site, lists.expected, white, black, [] {});
    for (const ReportRow& row : rows) {
      (row.white ? report_white : report_black).Add(u"http://" + row.entry);
      ++hints[row.hint];
      partial += row.partial;
    }
    ASSERT_EQ(report_white, white);
    ASSERT_EQ(report_black, black);
  }
  for (const Hint hint : {Hint::kSpace, Hint::kWww, Hint::kIdn, Hint::kSameSite}) {
    EXPECT_GT(hints[hint], 20) << HintName(hint);
  }
  EXPECT_GT(partial, 100);
}

TEST(MakeReportTest, SiteListsOfManyThousandLinesAgreeWithTheReference) {
  // The search walks the site list a few thousand lines at a time: lines on
  // either side of those seams, and the lanes that walk them, must count
  // the same as anywhere else.
  std::u16string site, expected;
  for (int i = 0; i < 20000; ++i) {
    site += u"https://h" + std::u16string(1 + i % 5, u'a') + u".example/" +
            (i % 4097 == 0 ? u"\r\n" : u"") + u"\r\n";
  }
  for (const std::u16string_view entry : {u"ha.example", u"haaaaa.example", u"aa.example",
                                          u"www.haa.example", u"hb.example"}) {
    expected += std::u16string(entry) + u"\r\n";
  }
  const Lists lists(site, expected);
  const ReportRows rows = ReportOf(lists);
  ASSERT_EQ(rows.size(), 5U);
  EXPECT_EQ(rows[0].site_lines, 4000);  // ha.example: every fifth host
}

}  // namespace
}  // namespace tessarin
