#include "tessarin/code_page.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tessarin/errors.h"
#include "test_text.h"

namespace tessarin {
namespace {

TEST(CodePageTest, KnowsNamesAndAliasesAndRefusesOthers) {
  const CodePage cp1251("windows-1251");
  EXPECT_TRUE(CodePage("utf8").IsUtf8());
  EXPECT_FALSE(cp1251.IsUtf8());
  EXPECT_EQ(CodePage("cp1251").name(), cp1251.name());
  EXPECT_NO_THROW(CodePage("KOI8-R"));
  EXPECT_THROW(CodePage("no-such-encoding"), EncodingError);
  EXPECT_THROW(CodePage(""), EncodingError);
}

// IsUtf8 holds for every name of UTF-8 and for nothing that merely resembles it.
// Windows converts neither CESU-8 nor UTF-16 as a code page of bytes: there
// they are unknown names.
TEST(CodePageTest, IsUtf8ForEveryAliasOfUtf8Only) {
  const struct {
    const char* name;
    bool utf8;
    bool icu_only = false;
  } cases[] = {
      {"UTF-8", true},           {"utf8", true},  {"windows-65001", true},
      {"CESU-8", false, true},   {"UTF-16LE", false, true},
      {"US-ASCII", false},       {"KOI8-R", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (testing::kOnWindows && c.icu_only) {
      EXPECT_THROW(CodePage(c.name), EncodingError);
    } else {
      EXPECT_EQ(CodePage(c.name).IsUtf8(), c.utf8);
    }
  }
}

// Japanese in Shift_JIS, which the detector is sure of: a locale whose
// language has a code page must win over it.
std::string JapaneseList() {
  return testing::Encoded("http://例え.jp/ページ\r\nhttp://ニュース.jp/記事\r\n", "Shift_JIS");
}

TEST(CodePageTest, UnderAUtf8LocaleTheLanguageNamesTheCodePageToFallBackTo) {
  const struct {
    const char* locale;
    const char* page;
  } cases[] = {
      {"ru_RU.UTF-8", "windows-1251"},  {"uk_UA.utf8", "windows-1251"},
      {"sr_RS", "windows-1251"},        {"sr_RS.UTF-8@latin", "windows-1250"},
      {"en_US.UTF-8", "windows-1252"},  {"de_DE@euro", "windows-1252"},
      {"pt", "windows-1252"},           {"pl_PL.UTF-8", "windows-1250"},
      {"sq_AL.UTF-8", "windows-1250"},  {"el_GR.UTF-8", "windows-1253"},
      {"tr_TR.UTF-8", "windows-1254"},  {"az_AZ.UTF-8", "windows-1254"},
      {"he_IL.UTF-8", "windows-1255"},  {"fa_IR.UTF-8", "windows-1256"},
      {"lt_LT.UTF-8", "windows-1257"},  {"vi_VN.UTF-8", "windows-1258"},
      {"th_TH.UTF-8", "windows-874"},   {"ko_KR.UTF-8", "windows-949"},
      {"zh_CN.UTF-8", "windows-936"},   {"zh_SG.UTF-8", "windows-936"},
      {"zh_TW.UTF-8", "windows-950"},   {"zh_HK.UTF-8", "windows-950"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const CodePage page = CodePage::FromLocale(c.locale, "UTF-8");
    EXPECT_TRUE(page.IsUtf8());
    EXPECT_TRUE(page.FallsBack());
    EXPECT_EQ(page.FallbackFor(JapaneseList()).label(), c.page);
    // Plain ASCII, the character set of a locale that is not installed,
    // is read as UTF-8 just the same.
    EXPECT_EQ(CodePage::FromLocale(c.locale, "ANSI_X3.4-1968").FallbackFor("\xFF").label(),
              c.page);
  }
}

// Windows' ANSI code page falls back too, to itself, which falls back no
// more; named by the user, no code page falls back.
TEST(CodePageTest, OnlyUtf8TakenFromTheLocaleAndTheAnsiCodePageFallBack) {
  EXPECT_FALSE(CodePage("UTF-8").FallsBack());
  EXPECT_FALSE(CodePage("windows-1251").FallsBack());
  const CodePage ansi = CodePage::Ansi("cp1251");
  EXPECT_TRUE(ansi.FallsBack());
  const CodePage read_as = ansi.FallbackFor("\xCF\xF0\xE8\xEC\xE5\xF0\r\n");
  EXPECT_EQ(read_as.name(), ansi.name());
  EXPECT_FALSE(read_as.FallsBack());
  EXPECT_FALSE(CodePage::Ansi("UTF-8").FallsBack());
  EXPECT_THROW((void)CodePage::Ansi("no-such-code-page"), EncodingError);
  for (const char* charset : {"CP1251", "KOI8-R"}) {
    SCOPED_TRACE(charset);
    const CodePage page = CodePage::FromLocale("ru_RU", charset);
    EXPECT_FALSE(page.FallsBack());
    EXPECT_EQ(page.name(), CodePage(charset).name());
  }
}

// A list of links in which a few entries are in a national script, among
// many in ASCII that read the same in every code page.
std::string MostlyAsciiList(std::string_view national_utf8, const char* code_page) {
  std::string list;
  for (int i = 0; i < 400; ++i) {
    const std::string number = std::to_string(i);
    list += "http://shop" + number + ".example.com/page" + number + ".html\r\n";
    if (i % 100 == 50) list += testing::Encoded(national_utf8, code_page);
  }
  return list;
}

// Lists of a few lines of Cyrillic host names, in lower case as hosts are,
// and as a user may type them.
constexpr const char* kCyrillicLists[] = {
    "http://пример.рф/страница\r\nhttp://новости.рф/статья-о-погоде\r\n"
    "http://магазин.рф/каталог-товаров\r\n",
    "Пример.рф\r\nb.example\r\nНовости.рф\r\n",
    "http://тест.рф\r\nhttp://сайт.рф\r\nhttp://ссылка.рф\r\n",
    "http://президент.рф\r\nhttp://кремль.рф\r\nhttp://мвд.рф\r\n",
};

// Where the locale names no language with a code page, the detector chooses
// among the Windows code pages, and windows-1252 where it is unsure (always,
// on Windows, which has no detector); a Cyrillic or Greek code page whose
// reading has more lower-case letters of one script wins over its choice.
TEST(CodePageTest, WithoutALanguageTheDetectorChoosesTheCodePageToFallBackTo) {
  const std::string cyrillic = MostlyAsciiList(
      "http://пример.рф/страница\r\nhttp://новости.рф/статья-о-погоде\r\n"
      "http://магазин.рф/каталог-товаров\r\n",
      "windows-1251");
  const std::string western = MostlyAsciiList(
      "http://café.example/menu\r\nhttp://müller-straße.example/über-uns\r\n"
      "http://señor.es/niño\r\n",
      "windows-1252");
  struct Case {
    std::string name;
    std::string bytes;
    const char* page;
    const char* page_on_windows = nullptr;  // where it differs
  };
  std::vector<Case> cases = {
      {"Cyrillic among ASCII", cyrillic, "windows-1251"},
      {"Western", western, "windows-1252"},
      {"Japanese", JapaneseList(), "windows-932", "windows-1252"},
      // Too few Greek words for the detector to be sure of them; their
      // accented letters read as upper case in the Cyrillic code pages.
      {"Greek", testing::Encoded("http://παράδειγμα.gr/σελίδα\r\n", "windows-1253"),
       "windows-1253"},
      // Symbols only: no reading is more plausible than another.
      {"unsure", "http://a.example/\x80\x99\xA9\r\n", "windows-1252"},
  };
  for (const char* list : kCyrillicLists) {
    for (const char* page : {"windows-1251", "KOI8-R", "IBM866"}) {
      cases.push_back({std::string(page) + ": " + list, testing::Encoded(list, page), page});
    }
  }
  for (const char* locale : {"C", "POSIX", "C.UTF-8", "", "xx_YY.UTF-8", "zh.UTF-8"}) {
    const CodePage page = CodePage::FromLocale(locale, "UTF-8");
    ASSERT_TRUE(page.FallsBack()) << locale;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + ", " + c.name);
      EXPECT_EQ(page.FallbackFor(c.bytes).label(),
                testing::kOnWindows && c.page_on_windows ? c.page_on_windows : c.page);
    }
  }
}

// A language whose Windows code page is windows-1251 reads a list in KOI8-R
// or IBM866 in that code page where its letters are lower case there; other
// languages keep their own code page.
TEST(CodePageTest, ACyrillicLanguageChoosesAmongTheCyrillicCodePages) {
  const CodePage russian = CodePage::FromLocale("ru_RU.UTF-8", "UTF-8");
  const CodePage ukrainian = CodePage::FromLocale("uk_UA.UTF-8", "UTF-8");
  const CodePage greek = CodePage::FromLocale("el_GR.UTF-8", "UTF-8");
  for (const char* list : kCyrillicLists) {
    for (const char* page : {"windows-1251", "KOI8-R", "IBM866"}) {
      SCOPED_TRACE(std::string(page) + ": " + list);
      const std::string bytes = testing::Encoded(list, page);
      EXPECT_EQ(russian.FallbackFor(bytes).label(), page);
      EXPECT_EQ(ukrainian.FallbackFor(bytes).label(), page);
      EXPECT_EQ(greek.FallbackFor(bytes).label(), "windows-1253");
    }
  }
  // Nothing plausible in either sibling: the language's own code page.
  EXPECT_EQ(russian.FallbackFor("http://a.example/\x80\x99\xA9\r\n").label(), "windows-1251");
}

}  // namespace
}  // namespace tessarin
