// The locale that CodePage::FromLocale and FromEnvironment read on Linux:
// LC_ALL, LC_CTYPE and LANG, the character set of the locale once set, and
// TESSARIN_ENCODING; each run in a child process, since it sets the
// process's locale and environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "child_process.h"
#include "temp_folder.h"
#include "tessarin/code_page.h"
#include "tessarin/errors.h"
#include "test_text.h"

namespace tessarin {
namespace {

// The name of the code page FromLocale picks with `locale` as LC_ALL and
// `locales` as the folder of compiled locales; in a child process, since it
// sets the process's locale.
testing::Outcome FromLocaleIn(const std::string& locale, const std::string& locales = {}) {
  return testing::RunInChild([&] {
    ::setenv("LC_ALL", locale.c_str(), 1);
    if (!locales.empty()) ::setenv("LOCPATH", locales.c_str(), 1);
    return testing::Outcome{0, CodePage::FromLocale().name(), ""};
  });
}

TEST(CodePageTest, FromLocaleGivesUtf8WhereTheLocaleIsPlainAsciiOrUnknown) {
  for (const char* locale : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.no-such-charset"}) {
    SCOPED_TRACE(locale);
    const testing::Outcome result = FromLocaleIn(locale);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "UTF-8");
  }
}

TEST(CodePageTest, FromLocaleGivesTheLocalesEightBitCharacterSet) {
  const testing::TempFolder locales("tessarin-locales-");
  for (const char* charset : {"CP1251", "KOI8-R"}) {
    SCOPED_TRACE(charset);
    const std::string command = std::string("localedef -i C -f ") + charset + " '" +
                                locales.Path(std::string("xx.") + charset) + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build " << charset;
    const testing::Outcome result =
        FromLocaleIn(std::string("xx.") + charset, locales.path().string());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, CodePage(charset).name());
    EXPECT_NE(result.out, "UTF-8");
  }
}

// Japanese in Shift_JIS, which the detector is sure of: a locale whose
// language has a code page must win over it.
std::string JapaneseList() {
  return testing::Encoded("http://例え.jp/ページ\r\nhttp://ニュース.jp/記事\r\n", "Shift_JIS");
}

// The locale's name comes from LC_ALL, LC_CTYPE or LANG, the first that is
// set and not empty, whether that locale is installed or not.
TEST(CodePageTest, FromLocaleTakesTheLanguageFromTheFirstLocaleVariableSet) {
  const struct {
    const char* lc_all;  // nullptr: not set
    const char* lc_ctype;
    const char* lang;
    const char* page;
  } cases[] = {
      {"el_GR.UTF-8", "tr_TR.UTF-8", "ru_RU.UTF-8", "windows-1253"},
      {"", "tr_TR.UTF-8", "ru_RU.UTF-8", "windows-1254"},
      {nullptr, "", "ru_RU.UTF-8", "windows-1251"},
      {nullptr, nullptr, "", "windows-932"},  // none: the detector
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const testing::Outcome result = testing::RunInChild([&] {
      const std::pair<const char*, const char*> variables[] = {
          {"LC_ALL", c.lc_all}, {"LC_CTYPE", c.lc_ctype}, {"LANG", c.lang}};
      for (const auto& [variable, value] : variables) {
        value ? ::setenv(variable, value, 1) : ::unsetenv(variable);
      }
      return testing::Outcome{0, CodePage::FromLocale().FallbackFor(JapaneseList()).label(), ""};
    });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.page);
  }
}

// The name FromEnvironment picks, in a child process with `variable` set to
// `value` and LC_ALL to C.UTF-8.
testing::Outcome FromEnvironmentWith(const char* value) {
  return testing::RunInChild([&] {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv(kEncodingVariable, value, 1);
    const CodePage page = CodePage::FromEnvironment();
    return testing::Outcome{page.FallsBack() ? 1 : 0, page.name(), ""};
  });
}

TEST(CodePageTest, FromEnvironmentTakesTheVariableElseTheLocale) {
  const testing::Outcome named = FromEnvironmentWith("cp1251");
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, CodePage("windows-1251").name());

  const testing::Outcome empty = FromEnvironmentWith("");
  EXPECT_EQ(empty.status, 1) << empty.err;  // the locale's, falling back
  EXPECT_EQ(empty.out, "UTF-8");

  const testing::Outcome unknown = FromEnvironmentWith("no-such-encoding");
  EXPECT_EQ(unknown.status, testing::kChildThrew);
  EXPECT_EQ(unknown.err, MakeEncodingError("no-such-encoding").what());
}

}  // namespace
}  // namespace tessarin
