#include "tessarin/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "system.h"
#include "system_reason.h"
#include "tessarin/code_page.h"
#include "tessarin/messages.h"
#include "test_text.h"

namespace tessarin {
namespace {

// ErrorMessage of whatever ends a command: running out of memory, in any of
// its forms, gives the one capacity text; every other error its own message.
TEST(ErrorMessageTest, GivesTheCapacityTextForMemoryAndTheMessageOtherwise) {
  const std::string folder = testing::kOnWindows ? "C:\\lists\\" : "/lists/";
  const std::string capacity = "Списки ссылок превышают объём доступной памяти";
  const struct {
    const char* name;
    std::function<void()> fail;
    std::string message;
  } cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, capacity},
      {"length_error", [] { throw std::length_error("x"); }, capacity},
      {"a vector too long",
       [] { std::vector<int>(std::vector<int>().max_size() + 1).clear(); }, capacity},
      {"the capacity error itself", [] { throw MakeCapacityError(); }, capacity},
      {"a file too large for memory", [&] { throw MakeCapacityError(folder + "huge.txt"); },
       "Текст файла \"" + folder + "huge.txt\" превышает объём доступной памяти"},
      {"file error",
       [&] {
         throw MakeFileError(FileError::Kind::kOpen, folder + "site.txt", testing::kNoSuchFile);
       },
       "Не удаётся открыть файл \"" + folder + "site.txt\". " + testing::NoSuchFileReason()},
      {"file error, a line break in the name",
       [&] {
         throw MakeFileError(FileError::Kind::kCreate, folder + "a\nWhite List: 99\n.txt",
                             testing::kNoSuchFile);
       },
       "Не удаётся создать файл '" + folder + "a'$'\\n''White List: 99'$'\\n''.txt'. " +
           testing::NoSuchFileReason()},
      // The same number means another error in the other numbering: Windows'
      // code 2 is "file not found", errno 2 (ENOENT) "no such file".
      {"an error of the other numbering",
       [&] {
         throw MakeFileError(FileError::Kind::kOpen, folder + "site.txt",
                             testing::kOnWindows ? ErrnoError(ENOENT) : WindowsError(2));
       },
       "Не удаётся открыть файл \"" + folder + "site.txt\". " +
           (testing::kOnWindows ? "Нет такого файла или каталога" : "Windows error 2")},
      {"runtime_error", [] { throw std::runtime_error("plain"); }, "plain"},
      {"unknown encoding", [] { CodePage("no-such-code-page"); },
       "Неизвестная кодировка \"no-such-code-page\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.fail();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
      EXPECT_EQ(ErrorMessage(error), c.message);
    }
  }
}

// The common reasons files fail for are worded by the message table, in
// Russian for the window; an errno value it lacks, and any Windows error
// code, gets the system's own text.
TEST(SystemErrorReasonTest, GivesTheTablesRussianForTheCommonReasons) {
  const std::string system_text = std::generic_category().message(ECHILD);
  const struct {
    SystemError error;
    std::string russian;
  } cases[] = {
      {ErrnoError(ENOENT), "Нет такого файла или каталога"},
      {ErrnoError(EACCES), "Отказано в доступе"},
      {ErrnoError(EPERM), "Операция не позволена"},
      {ErrnoError(EISDIR), "Это каталог"},
      {ErrnoError(ENOTDIR), "Это не каталог"},
      {ErrnoError(ENOSPC), "На устройстве не осталось места"},
      {ErrnoError(EROFS), "Файловая система только для чтения"},
      {ErrnoError(EMFILE), "Слишком много открытых файлов"},
      {ErrnoError(ENAMETOOLONG), "Слишком длинное имя файла"},
      {ErrnoError(ELOOP), "Слишком много уровней символических ссылок"},
      {ErrnoError(EIO), "Ошибка ввода-вывода"},
      {ErrnoError(EEXIST), "Файл уже существует"},
      {ErrnoError(ETXTBSY), "Исполняемый файл занят"},
      {ErrnoError(EFBIG), "Файл слишком велик"},
      {ErrnoError(EPIPE), "Канал разорван"},
      {ErrnoError(ENOTSUP), "Операция не поддерживается"},
      {ErrnoError(EOPNOTSUPP), "Операция не поддерживается"},
      {ErrnoError(ECHILD), system_text},
      {ErrnoError(0), std::generic_category().message(0)},
      {WindowsError(2), internal::SystemErrorText(WindowsError(2))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.russian);
    EXPECT_EQ(SystemErrorReason(Language::kRussian, c.error), c.russian);
  }
  // The process's language, Russian unless a program says otherwise.
  EXPECT_EQ(SystemErrorReason(ErrnoError(ENOENT)), "Нет такого файла или каталога");
}

// In English every errno value's reason is the C library's own words, as it
// was before the table had any.
TEST(SystemErrorReasonTest, EnglishIsTheCLibrarysWording) {
  if (testing::kOnWindows) GTEST_SKIP() << "the C library of Windows words them its own way";
  for (int code = 0; code < 140; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(SystemErrorReason(Language::kEnglish, ErrnoError(code)),
              std::generic_category().message(code));
  }
  EXPECT_EQ(SystemErrorReason(Language::kEnglish, ErrnoError(ENOENT)), "No such file or directory");
}

// Names with control characters are quoted as a shell reads them back;
// every other name stands between the quote marks as it is.
TEST(QuotedNameTest, QuotesControlCharactersAsAShellReadsThemBack) {
  const struct {
    std::string name;
    char quote;
    std::string quoted;
  } cases[] = {
      {"plain.txt", '"', R"("plain.txt")"},
      {R"(it's "Сайт" \ $x.txt)", '"', R"("it's "Сайт" \ $x.txt")"},
      {"it's.txt", '\'', "'it's.txt'"},
      {"", '"', R"("")"},
      {"a\nb", '"', R"('a'$'\n''b')"},
      {"a\nb", '\'', R"('a'$'\n''b')"},
      {"\x01\x02" "b", '"', R"(''$'\001\002''b')"},
      {"a\n", '"', R"('a'$'\n')"},
      {"x\r\a\b\f\vy", '"', R"('x'$'\r\a\b\f\v''y')"},
      {"it's\tx", '"', R"('it'\''s'$'\t''x')"},
      {"a\t'b", '"', R"('a'$'\t'\''b')"},
      {"'\n", '"', R"(''\'''$'\n')"},
      {"e\x1b[31mf", '"', R"('e'$'\033''[31mf')"},
      {"x\x7fy", '"', R"('x'$'\177''y')"},
      {"c\u0085d", '"', R"('c'$'\302\205''d')"},  // C1: NEL
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QuotedName(c.name, c.quote), c.quoted);
  }
}

// What the network sends reaches a terminal or a message box with every
// control character, every turn of direction and every stray byte escaped;
// the rest, other scripts among it, as it is.
TEST(ShownTextTest, EscapesWhatCouldFakeOrBreakALine) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"http://пример.испытание/ ok", "http://пример.испытание/ ok"},
      {"\x1B]0;title\x07\x1B[2J\x1B[31mFAKE", R"(\x1B]0;title\x07\x1B[2J\x1B[31mFAKE)"},
      {"a\r\nb\tc\x7F", R"(a\x0D\x0Ab\x09c\x7F)"},
      {"c1\u009B2J", R"(c1\u{009B}2J)"},
      {"left\u202Ethgir\u2066", R"(left\u{202E}thgir\u{2066})"},
      {"bad\xFF\xC3", R"(bad\xFF\xC3)"},  // a stray byte, a sequence cut short
      {"\\x1B as text", "\\x1B as text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShownText(c.text), c.shown);
  }
  EXPECT_EQ(ShownText(std::u16string(u"a\u001Bb\xD800")), u"a\\x1Bb\uFFFD");
}

}  // namespace
}  // namespace tessarin
