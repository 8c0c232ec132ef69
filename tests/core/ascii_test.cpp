#include "tessarin/ascii.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tessarin {
namespace {

// Only ASCII letters have a case: a byte from 0x80 up, part of a UTF-8
// character, matches no UTF-16 unit, and no letter beyond ASCII folds to one
// within it (the Kelvin sign, the dotted capital I, the long s).
TEST(AsciiTest, ComparesTextsOfAnyUnitsButForAsciiCaseAlone) {
  EXPECT_TRUE(
      EqualsIgnoringAsciiCase(std::string_view("Set-Cookie"), std::string_view("set-COOKIE")));
  EXPECT_TRUE(EqualsIgnoringAsciiCase(std::u16string_view(u"ScRiPt"), std::string_view("script")));
  EXPECT_TRUE(
      EqualsIgnoringAsciiCase(std::u16string_view(u"TEMPLATE"), std::u16string_view(u"template")));
  EXPECT_TRUE(
      EqualsIgnoringAsciiCase(std::string_view("caf\xC3\xA9"), std::string_view("CAF\xC3\xA9")));

  EXPECT_FALSE(EqualsIgnoringAsciiCase(std::u16string_view(u"\u00C3"), std::string_view("\xC3")));
  EXPECT_FALSE(EqualsIgnoringAsciiCase(std::u16string_view(u"\uFFC3"), std::string_view("\xC3")));
  EXPECT_FALSE(EqualsIgnoringAsciiCase(std::u16string_view(u"\u212Aey"), std::string_view("key")));
  EXPECT_FALSE(EqualsIgnoringAsciiCase(std::u16string_view(u"\u0130d"), std::string_view("id")));
  EXPECT_FALSE(EqualsIgnoringAsciiCase(std::string_view("\xC5\xBF"), std::string_view("s")));
  EXPECT_FALSE(
      EqualsIgnoringAsciiCase(std::string_view("a@"), std::string_view("a`")));  // 0x40, 0x60
  EXPECT_FALSE(
      EqualsIgnoringAsciiCase(std::string_view("[b"), std::string_view("{b")));  // 0x5B, 0x7B
  EXPECT_FALSE(EqualsIgnoringAsciiCase(std::string_view("ab"), std::string_view("abc")));

  EXPECT_TRUE(StartsWithIgnoringAsciiCase("Content-Length: 5", "content-length:"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("Content", "content-length:"));
  EXPECT_TRUE(EndsWithIgnoringAsciiCase("links.JSONL", ".jsonl"));
  EXPECT_FALSE(EndsWithIgnoringAsciiCase("jsonl", ".jsonl"));
}

TEST(AsciiTest, ClassifiesAndLowersAsciiOnly) {
  struct Case {
    char32_t c;
    bool alpha, digit, hex;
    int hex_value;
    char32_t lower;
  };
  const Case kCases[] = {
      {U'0', false, true, true, 0, U'0'},
      {U'9', false, true, true, 9, U'9'},
      {U'a', true, false, true, 10, U'a'},
      {U'F', true, false, true, 15, U'f'},
      {U'g', true, false, false, -1, U'g'},
      {U'Z', true, false, false, -1, U'z'},
      {U'@', false, false, false, -1, U'@'},
      {U'[', false, false, false, -1, U'['},
      {U'`', false, false, false, -1, U'`'},
      {U'/', false, false, false, -1, U'/'},
      {U':', false, false, false, -1, U':'},
      {U'\u00C0', false, false, false, -1, U'\u00C0'},
      {U'\uFF21', false, false, false, -1, U'\uFF21'},  // FULLWIDTH A
      {U'\U00010041', false, false, false, -1, U'\U00010041'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(IsAsciiAlpha(c.c), c.alpha);
    EXPECT_EQ(IsAsciiDigit(c.c), c.digit);
    EXPECT_EQ(IsAsciiAlnum(c.c), c.alpha || c.digit);
    EXPECT_EQ(IsAsciiHexDigit(c.c), c.hex);
    EXPECT_EQ(AsciiHexDigitValue(c.c), c.hex_value);
    EXPECT_EQ(AsciiToLower(c.c), c.lower);
  }
  // A byte from 0x80 up, a negative char, is none of them; nor is the unit
  // whose low byte is an ASCII letter.
  EXPECT_FALSE(IsAsciiAlnum('\xC1'));
  EXPECT_EQ(AsciiToLower('\xC1'), '\xC1');
  EXPECT_EQ(AsciiHexDigitValue('\xC1'), -1);
  EXPECT_EQ(AsciiToLower(u'\u0141'), u'\u0141');
  EXPECT_FALSE(IsAsciiHexDigit(u'\u0141'));
}

TEST(AsciiTest, TrimsTheBlanksNamedAtEitherEnd) {
  EXPECT_EQ(TrimAscii(" \tvalue \t", " \t"), "value");
  EXPECT_EQ(TrimAscii("a b", " "), "a b");
  EXPECT_EQ(TrimAscii(" \t ", " \t"), "");
  EXPECT_EQ(TrimAscii("", " "), "");
  EXPECT_EQ(TrimAscii("\r\nx\n", " "), "\r\nx\n");
}

}  // namespace
}  // namespace tessarin
