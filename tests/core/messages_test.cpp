#include "tessarin/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "tessarin/code_page.h"
#include "tessarin/errors.h"
#include "tessarin/link_list.h"
#include "test_text.h"

namespace tessarin {
namespace {

// The window's language is the process's until a program says otherwise.
class MessagesTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLanguage(Language::kRussian); }
};

TEST_F(MessagesTest, TheCoresReasonsAreRussianForTheWindowAndEnglishWhenAsked) {
  const std::string zero = testing::kOnWindows ? "NUL" : "/dev/zero";
  const auto failures = [&] {
    std::string texts;
    try {
      CodePage("no-such-code-page");
    } catch (const EncodingError& error) {
      texts += std::string(error.what()) + "\n";
    }
    try {
      LinkList().LoadFromFile(zero, CodePage("UTF-8"));
    } catch (const FileError& error) {
      texts += std::string(error.what()).substr(std::string(error.what()).find("\". ") + 3) + "\n";
    }
    texts += std::string(MakeCapacityError().what()) + "\n";
    texts += Text(Message::kNoListFiles) + "\n";
    return texts;
  };
  EXPECT_EQ(CurrentLanguage(), Language::kRussian);
  EXPECT_EQ(failures(),
            "Неизвестная кодировка \"no-such-code-page\"\n"
            "Это не обычный файл\n"
            "Списки ссылок превышают объём доступной памяти\n"
            "Не выбраны файлы списков ссылок или неверно указаны пути!\n");
  SetLanguage(Language::kEnglish);
  EXPECT_EQ(failures(),
            "Unknown encoding \"no-such-code-page\"\n"
            "Not a regular file\n"
            "The link lists exceed the memory available\n"
            "No link list files chosen, or their paths are wrong!\n");
}

TEST_F(MessagesTest, ArgumentsFillTheirNumberedPlaces) {
  EXPECT_EQ(Text(Language::kEnglish, Message::kSameResultFile, {"--white", "--black", "'x{1}'"}),
            "--white and --black name the same file 'x{1}'");
  EXPECT_EQ(Text(Language::kRussian, Message::kResultIsSiteList, {"--black", "'s'"}),
            "--black и список сайта называют один и тот же файл 's'");
  // A missing argument leaves its place as it is.
  EXPECT_EQ(Text(Language::kEnglish, Message::kWhiteCount), "White List: {1}");
  EXPECT_EQ(UsageErrorText(Language::kEnglish, "prog", "bad"),
            "prog: bad\nTry 'prog --help' for more information.\n");
}

// The window's own texts are UTF-16 and filled the same way, in one pass.
TEST_F(MessagesTest, Utf16PatternsFillInOnePass) {
  EXPECT_EQ(FillMarkers(u"{1} и {2}", {u"a", u"{2}"}), u"a и {2}");
  EXPECT_EQ(FillMarkers(u"{3}{", {u"a"}), u"{3}{");
}

// Missing (empty) or equal paths are refused, whatever their string type;
// paths that differ in case only are two files.
TEST_F(MessagesTest, ListPathsRefusedRefusesMissingOrEqualPaths) {
  const struct {
    std::string site;
    std::string expected;
    bool refused;
  } cases[] = {
      {"", "", true},          {"a.txt", "", true},       {"", "b.txt", true},
      {"a.txt", "a.txt", true}, {"a.txt", "A.txt", false}, {"a.txt", "b.txt", false},
      {" ", "  ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site + "|" + c.expected);
    EXPECT_EQ(ListPathsRefused(c.site, c.expected), c.refused);
    const std::u16string site(c.site.begin(), c.site.end());
    const std::u16string expected(c.expected.begin(), c.expected.end());
    EXPECT_EQ(ListPathsRefused(std::u16string_view(site), std::u16string_view(expected)), c.refused);
  }
}

TEST_F(MessagesTest, RussianLocalesAreKnownByTheirName) {
  for (const char* name : {"ru", "ru_RU", "ru_RU.UTF-8", "ru_UA.KOI8-U", "ru.UTF-8", "ru@x"}) {
    EXPECT_TRUE(IsRussianLocale(name)) << name;
  }
  for (const char* name : {"", "r", "C", "C.UTF-8", "POSIX", "en_US.UTF-8", "rue_XX", "uk_UA"}) {
    EXPECT_FALSE(IsRussianLocale(name)) << name;
  }
}

}  // namespace
}  // namespace tessarin
