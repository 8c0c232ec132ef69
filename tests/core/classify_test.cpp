#include "tessarin/classify.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "nested_scan.h"
#include "tessarin/normalize.h"
#include "test_text.h"

namespace tessarin {
namespace {

using testing::U8;

struct Result {
  std::u16string white;
  std::u16string black;
  int steps = 0;
};

Result Classify(const LinkList& site, const LinkList& expected) {
  LinkList white, black;
  Result result;
  ClassifyLinks(site, expected, white, black, [&] { ++result.steps; });
  result.white = white.Text();
  result.black = black.Text();
  return result;
}

TEST(ClassifyLinksTest, SortsEntriesByContainmentWithinOneSiteLine) {
  const struct {
    std::u16string site, expected, white, black;
    int steps;
  } cases[] = {
      {u"", u"a.example\r\nb.example\r\n", u"", u"http://a.example\r\nhttp://b.example\r\n", 2},
      {u"a.example\r\n", u"", u"", u"", 0},
      {u"shop.a.example\r\nc.test\r\n", u"a.example\r\n\r\nb.example\r\na.example\r\n",
       u"http://a.example\r\nhttp://a.example\r\n", u"http://b.example\r\n", 4},
      {u"a.example\r\nblog.a.example\r\nba.example\r\na.example.other.test", u"a.example",
       u"http://a.example\r\n", u"", 1},
      {u"abc\r\ndef", u"cd\r\nc\r\nabcd\r\nef", u"http://c\r\nhttp://ef\r\n",
       u"http://cd\r\nhttp://abcd\r\n", 4},  // never across two lines
      {u"x.test\r\n/index.html?a", u"/index.html\r\n/about.html",
       u"http:///index.html\r\n", u"http:///about.html\r\n", 2},
      {u"https:\r\nA.Example", u"https:\r\na.example", u"http://https:\r\n",
       u"http://a.example\r\n", 2},  // exact, case-sensitive
      {u"she\r\nhers", u"he\r\nhers\r\nshe\r\nhis\r\nrs\r\nsh", u"http://he\r\nhttp://hers\r\n"
       u"http://she\r\nhttp://rs\r\nhttp://sh\r\n", u"http://his\r\n", 6},
      {u"\r\n\r\n", u"\r\n\r\n\r\n", u"", u"", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.site) + " | " + U8(c.expected));
    const Result result = Classify(LinkList(c.site), LinkList(c.expected));
    EXPECT_EQ(U8(result.white), U8(c.white));
    EXPECT_EQ(U8(result.black), U8(c.black));
    EXPECT_EQ(result.steps, c.steps);
  }
}

TEST(ClassifyLinksTest, ReadsOnlyTheFirst4096UnitsOfEachLine) {
  const std::u16string head(4090, u'a');
  const LinkList site(head + u"bcdefghij\r\n");  // units 4091-4096 are 'bcdefg'
  const LinkList expected(u"abcdef\r\nbcdefg\r\nghij\r\n" + head + u"bcdefgZ\r\n");
  const Result result = Classify(site, expected);
  // The expected entry of 4097 units is looked for, and written, cut to 4096.
  EXPECT_EQ(U8(result.white),
            "http://abcdef\r\nhttp://bcdefg\r\nhttp://" + U8(head) + "bcdefg\r\n");
  EXPECT_EQ(U8(result.black), "http://ghij\r\n");
}

TEST(ClassifyLinksTest, AppendsToWhatTheResultsHold) {
  LinkList white(u"w\r\n"), black(u"b");
  ClassifyLinks(LinkList(u"x.test"), LinkList(u"x\r\ny"), white, black, [] {});
  EXPECT_EQ(white.Text(), u"w\r\nhttp://x\r\n");
  EXPECT_EQ(black.Text(), u"b\r\nhttp://y");
}

TEST(ClassifyLinksTest, CallsIdleDuringALongSearch) {
  LinkList site;
  for (int i = 0; i < 20000; ++i) site.Add(u"line.example");
  int idles = 0;
  const auto found = FindExpected(site, LinkList(u"ne.ex"), [&] { ++idles; });
  EXPECT_TRUE(found.at(0));
  EXPECT_GE(idles, 2);
}

// Random small lists over tiny alphabets, so that matches, shared prefixes
// and overlapping entries are frequent: the automaton must agree with the
// plain nested scan line for line.
TEST(ClassifyLinksTest, AgreesWithTheNestedScanOnRandomLists) {
  std::mt19937 random(2024);
  for (int round = 0; round < 3000; ++round) {
    const std::u16string alphabet =
        round % 3 == 0 ? u"ab" : (round % 3 == 1 ? u"abc.\u0436" : u"abcdefgh");
    const auto random_list = [&](int max_lines, int max_length) {
      LinkList list;
      const int lines = static_cast<int>(random() % static_cast<unsigned>(max_lines + 1));
      for (int i = 0; i < lines; ++i) {
        std::u16string line(random() % static_cast<unsigned>(max_length + 1), u' ');
        for (char16_t& unit : line) unit = alphabet[random() % alphabet.size()];
        list.Add(line);
      }
      return list;
    };
    const LinkList site = random_list(8, 12);
    const LinkList expected = random_list(10, 5);
    LinkList white, black, oracle_white, oracle_black;
    int steps = 0, oracle_steps = 0;
    ClassifyLinks(site, expected, white, black, [&] { ++steps; });
    testing::NestedScanClassify(site, expected, oracle_white, oracle_black,
                                [&] { ++oracle_steps; });
    SCOPED_TRACE(U8(site.Text()) + " | " + U8(expected.Text()));
    ASSERT_EQ(white.Text(), oracle_white.Text());
    ASSERT_EQ(black.Text(), oracle_black.Text());
    ASSERT_EQ(steps, oracle_steps);
  }
}

// Longer entries that share long prefixes, some differing only past their
// eighth or sixteenth unit, some only by a trailing unit 0, and repeated
// entries: the search orders its entries by several units at a time.
TEST(ClassifyLinksTest, AgreesWithTheNestedScanOnLongEntriesSharingPrefixes) {
  std::mt19937 random(2027);
  const std::u16string alphabets[] = {u"ab", std::u16string(u"a\0b", 3), u"a\uFFFF\u0436"};
  for (int round = 0; round < 1500; ++round) {
    const std::u16string& alphabet = alphabets[round % 3];
    const std::u16string stem(static_cast<std::size_t>(random() % 18), alphabet[0]);
    const auto random_line = [&](unsigned max_tail) {
      std::u16string line = stem.substr(0, random() % (stem.size() + 1));
      line.resize(line.size() + random() % (max_tail + 1), u' ');
      for (std::size_t k = 0; k < line.size(); ++k) {
        if (line[k] == u' ') line[k] = alphabet[random() % alphabet.size()];
      }
      return line;
    };
    LinkList site, expected;
    for (int i = 0; i < 6; ++i) site.Add(random_line(12) + random_line(12));
    for (int i = 0; i < 12; ++i) {
      const std::u16string entry = random_line(4);
      if (!entry.empty()) expected.Add(entry);
      if (random() % 4 == 0) expected.Add(entry + alphabet[0]);
      if (random() % 8 == 0) expected.Add(entry);
    }
    LinkList white, black, oracle_white, oracle_black;
    ClassifyLinks(site, expected, white, black, [] {});
    testing::NestedScanClassify(site, expected, oracle_white, oracle_black, [] {});
    SCOPED_TRACE(U8(site.Text()) + " | " + U8(expected.Text()));
    ASSERT_EQ(white.Text(), oracle_white.Text());
    ASSERT_EQ(black.Text(), oracle_black.Text());
  }
}

TEST(ClassifyLinksTest, RunExampleWithNormalisedLists) {
  LinkList site(u"http://shop.a.example/x\r\nhttps://b.example/\r\n");
  LinkList expected(u"A.example\r\nb.example\r\nc.test\r\n");
  NormalizeList(site, [] {});
  NormalizeList(expected, [] {});
  const Result result = Classify(site, expected);
  EXPECT_EQ(result.white, u"http://a.example\r\nhttp://b.example\r\n");
  EXPECT_EQ(result.black, u"http://c.test\r\n");
}

}  // namespace
}  // namespace tessarin
