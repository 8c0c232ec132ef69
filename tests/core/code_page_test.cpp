#include "tessarin/code_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "child_process.h"
#include "temp_folder.h"
#include "tessarin/errors.h"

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
TEST(CodePageTest, IsUtf8ForEveryAliasOfUtf8Only) {
  const struct {
    const char* name;
    bool utf8;
  } cases[] = {
      {"UTF-8", true},     {"utf8", true},      {"windows-65001", true},
      {"CESU-8", false},   {"UTF-16LE", false}, {"US-ASCII", false},
      {"KOI8-R", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodePage(c.name).IsUtf8(), c.utf8);
  }
}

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

}  // namespace
}  // namespace tessarin
