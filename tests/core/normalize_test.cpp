#include "tessarin/normalize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "normalize_steps.h"
#include "test_text.h"
#include "text_services.h"

namespace tessarin {
namespace {

using testing::U16;
using testing::U8;

TEST(ReplaceAllTest, ReplacesLeftToRightWithoutRescanning) {
  const struct {
    std::u16string source, pattern, replacement, result;
  } cases[] = {
      {u"abcXdefXg", u"X", u"Y", u"abcYdefYg"},
      {u"aaa", u"aa", u"b", u"ba"},
      {u"aa", u"a", u"aa", u"aaaa"},
      {u"abc", u"", u"x", u"abc"},
      {u"", u"a", u"b", u""},
      {u"abc", u"abc", u"", u""},
      {u"hthttp://tp://x", u"http://", u"", u"http://x"},
      {u"abc", u"d", u"e", u"abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.source) + " / " + U8(c.pattern));
    EXPECT_EQ(ReplaceAll(c.source, c.pattern, c.replacement), c.result);
  }
}

TEST(NormalizeLinkTest, ReducesALineToItsHost) {
  const struct {
    const char* line;
    const char* normal;
  } cases[] = {
      {"", ""},
      {"http://Example.COM/path/page.html", "example.com"},
      {"HTTP://EXAMPLE.COM", "example.com"},
      {"https://example.com/page", "example.com"},
      {"HTTPS://Example.com", "example.com"},
      {"ftp://example.com/file", "ftp:"},
      {"example.com\\dir\\file", "example.com"},
      {"\\\\server\\share", ""},
      {"a.example;b.example", "a.example"},
      {"a.example/x;y", "a.example"},
      {"go.example.com/?u=http://other.example", "go.example.com"},
      {"xhttp://y", "xy"},
      {"xhttps://y", "xy"},
      {"hthttp://tp://x", "http:"},  // what a removal joins is not searched again
      {"  example.com  ", "  example.com  "},
      {"Example.com:8080/x", "example.com:8080"},
      {"ПРИМЕР.ИСПЫТАНИЕ/Страница", "пример.испытание"},
      {"ΣΟΦΊΑ.example", "σοφία.example"},
      {"/index.html", ""},
      {"HTTP:///X", ""},
      {"\t a.example?x=1", "\t a.example?x=1"},
      {"𝐀.example", "𝐀.example"},  // surrogate pairs keep their code units
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(U8(NormalizeLink(U16(c.line))), c.normal);
  }
  // A host longer than the pieces the platform lowers at a time, with a
  // surrogate pair across the first piece's end.
  const std::u16string host = std::u16string(63, u'Я') + u"𝐀" + std::u16string(70, u'Ж');
  EXPECT_EQ(NormalizeLink(u"HTTP://" + host + u".Example/Путь"),
            std::u16string(63, u'я') + u"𝐀" + std::u16string(70, u'ж') + u".example");
}

// The platform's lower case of text, unit by unit. ICU and Windows agree on
// the letters of the alphabets of links but not on every letter: ICU's simple
// mapping lowers U+0130 to "i" (its full mapping, "i" and a combining dot,
// is more than one unit) and U+1E9E to U+00DF; Windows leaves both alone.
TEST(LowerCaseTest, MapsUnitsAsThePlatformDoes) {
  const struct {
    char16_t unit, icu, windows;
  } cases[] = {
      {u'Ж', u'ж', u'ж'},
      {u'Ί', u'ί', u'ί'},
      {u'Σ', u'σ', u'σ'},
      {u'Ａ', u'ａ', u'ａ'},        // fullwidth
      {u'ß', u'ß', u'ß'},          // no upper case of its own
      {u'\u0130', u'i', u'\u0130'},  // capital I with a dot above
      {u'\u1E9E', u'ß', u'\u1E9E'},  // capital sharp s
      {u'\xD835', u'\xD835', u'\xD835'},  // a surrogate maps to itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.unit));
    char16_t text[] = {u'A', c.unit, u'B'};
    internal::LowerCaseInPlace(text, std::size(text));
    EXPECT_EQ(text[0], u'a');
    EXPECT_EQ(static_cast<unsigned>(text[1]),
              static_cast<unsigned>(testing::kOnWindows ? c.windows : c.icu));
    EXPECT_EQ(text[2], u'b');
  }
}

using testing::NormalizeStepByStep;

TEST(NormalizeLinkTest, AgreesWithTheStepsOnRealWorldUrls) {
  ASSERT_TRUE(std::filesystem::is_regular_file(TESSARIN_URL_INPUTS)) << "no " TESSARIN_URL_INPUTS;
  const auto inputs = testing::ReadJsonStrings(TESSARIN_URL_INPUTS);
  ASSERT_GT(inputs.size(), 500U);
  for (const std::u16string& input : inputs) {
    SCOPED_TRACE(U8(input));
    const std::u16string normal = NormalizeLink(input);
    EXPECT_EQ(normal, NormalizeStepByStep(input));
    EXPECT_LE(normal.size(), input.size());
  }
}

TEST(NormalizeLinkTest, AgreesWithTheStepsOnRandomSchemeFragments) {
  const std::u16string alphabet = u"hHtTpPsS:/\\;x.Ж";
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::u16string line(random() % 24, u' ');
    for (char16_t& unit : line) unit = alphabet[random() % alphabet.size()];
    SCOPED_TRACE(U8(line));
    ASSERT_EQ(NormalizeLink(line), NormalizeStepByStep(line));
  }
}

TEST(NormalizeListTest, RewritesLinesLeavingThoseThatNormaliseToNothing) {
  const std::u16string tail(1000, u'Z');
  const std::u16string long_line = u"HTTP://Long.Example" + std::u16string(4096 - 19, u'x') + tail;
  LinkList list(u"http://A.example/x\r\n\r\n/index.html\r\nHTTP:///X\r\n" + long_line +
                u"\r\n/" + std::u16string(5000, u'Q') + u"\r\nb.example;c\r\n");
  int steps = 0;
  NormalizeList(list, [&] { ++steps; });
  EXPECT_EQ(steps, 7);
  EXPECT_EQ(list.Count(), 7);
  EXPECT_EQ(list.Text(), u"a.example\r\n\r\n/index.html\r\nHTTP:///X\r\nlong.example" +
                             std::u16string(4096 - 19, u'x') + u"\r\n/" +
                             std::u16string(5000, u'Q') + u"\r\nb.example\r\n");
}

TEST(NormalizeListTest, NormalizedListMakesTheSameLinesAndLeavesTheListAlone) {
  const std::u16string texts[] = {
      u"http://A.example/x\r\n\r\n/index.html\r\nHTTP:///X\r\nHTTP://Long.Example" +
          std::u16string(5000, u'x') + u"\r\n/" + std::u16string(5000, u'Q') + u"\r\nb.example;c",
      u"", u"\r\n", u"\r\nHTTPS://B.example\r\n\r\n"};
  for (const std::u16string& text : texts) {
    const LinkList loaded(text);
    LinkList in_place = loaded;
    int steps = 0, copy_steps = 0;
    NormalizeList(in_place, [&] { ++steps; });
    const LinkList copy = NormalizedList(loaded, [&] { ++copy_steps; });
    ASSERT_EQ(copy.Count(), in_place.Count());
    for (LinkList::Index i = 0; i < copy.Count(); ++i) {
      EXPECT_EQ(copy.WholeView(i), in_place.WholeView(i)) << i;
    }
    EXPECT_EQ(copy_steps, steps);
    EXPECT_EQ(loaded.Text(), text);
  }
}

TEST(NormalizeListTest, EmptyListCallsNoStep) {
  LinkList list;
  int steps = 0;
  NormalizeList(list, [&] { ++steps; });
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(list.Text(), u"");
}

TEST(ThreadCountTest, NormalisingInPlaceKeepsTheListWhole) {
  // A list with long lines (cut to 4096 units when read) and lines that
  // normalise to nothing, then grown after normalising: the room freed in
  // place is accounted for.
  std::u16string text;
  for (int i = 0; i < 40000; ++i) {
    text += i % 1000 == 0 ? u"http://" + std::u16string(5000, u'x') + u"/"
            : i % 7 == 0  ? std::u16string(u"http://")
                          : u"https://Host" + std::u16string(i % 13, u'a') + u".example/p";
    text += u"\r\n";
  }
  LinkList one(text), several(text);
  NormalizeList(one, {}, 1);
  NormalizeList(several, {}, 5);
  EXPECT_TRUE(several.Text() == one.Text());
  // "http://" and the first 4089 units of the host: all a line read gives.
  EXPECT_TRUE(several.View(0) == std::u16string(4096 - 7, u'x'));
  EXPECT_EQ(several.View(7), u"http://");
  for (int i = 0; i < 20000; ++i) several.Put(i, u"a.much.longer.host.name.than.before.example");
  EXPECT_EQ(several.View(19999), u"a.much.longer.host.name.than.before.example");
  EXPECT_EQ(several.View(20000), one.View(20000));
}

}  // namespace
}  // namespace tessarin
