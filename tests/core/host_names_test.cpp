#include "host_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tessarin::internal {
namespace {

TEST(HostNamesTest, ForbidsControlsSpaceDelAndTheDelimiters) {
  for (char32_t c = 0; c < 0x80; ++c) {
    const bool delimiter =
        std::u32string_view(U" #%/:<>?@[\\]^|").find(c) != std::u32string_view::npos;
    EXPECT_EQ(IsForbiddenDomainCodePoint(c), c < 0x20 || c == 0x7F || delimiter)
        << static_cast<unsigned>(c);
  }
  for (const char32_t c : {U'\u0080', U'\u00A0', U'\uFF0F', U'\U0001F600'}) {
    EXPECT_FALSE(IsForbiddenDomainCodePoint(c)) << static_cast<unsigned>(c);
  }
}

TEST(HostNamesTest, DropsOnlyAPortOfDigits) {
  const std::pair<std::u16string_view, std::u16string_view> kCases[] = {
      {u"a.example:8080", u"a.example"},
      {u"a.example:", u"a.example"},
      {u"a.example", u"a.example"},
      {u"a.example:80a", u"a.example:80a"},
      {u"[::1]:443", u"[::1]"},
      {u"a:b:12", u"a:b"},
      {u":", u""},
      {u"", u""},
  };
  for (const auto& [host, without] : kCases) EXPECT_EQ(WithoutPort(host), without);
}

// The other form goes each way, and is empty where there is none or where
// UTS #46 gives a name no host holds (U+00A0 maps to a space).
TEST(HostNamesTest, GivesTheOtherIdnaFormWhereThereIsOne) {
  const std::pair<std::u16string_view, std::u16string_view> kCases[] = {
      {u"Пример.рф", u"xn--e1afmkfd.xn--p1ai"},
      {u"xn--e1afmkfd.xn--p1ai", u"пример.рф"},
      {u"a.example", u""},
      {u"", u""},
      {u"a\u00A0b.example", u""},
  };
  for (const auto& [host, other] : kCases) EXPECT_EQ(OtherIdnaForm(host), other);
}

// Label by label: a label beyond ASCII becomes its ToASCII form where that
// is one valid label, and keeps its text where it is not.
TEST(HostNamesTest, GivesNamesTheirAsciiFormLabelByLabel) {
  AsciiNames ascii;
  EXPECT_EQ(ascii.Of(u"a.example"), u"a.example");
  EXPECT_EQ(ascii.Of(u"www.пример.xn--p1ai"), u"www.xn--e1afmkfd.xn--p1ai");
  EXPECT_EQ(ascii.Of(u"пример.рф"), u"xn--e1afmkfd.xn--p1ai");
  EXPECT_EQ(ascii.Of(u"a\u00A0b.рф"), u"a\u00A0b.xn--p1ai");
  EXPECT_EQ(ascii.Of(u"a\uFF0Eb.рф"), u"a\uFF0Eb.xn--p1ai");  // a full-width dot would split it
}

}  // namespace
}  // namespace tessarin::internal
