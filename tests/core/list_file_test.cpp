#include "tessarin/list_file.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_folder.h"
#include "tessarin/errors.h"
#include "test_text.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::U16;
using testing::U8;

const CodePage& Cp1251() {
  static const CodePage code_page("windows-1251");
  return code_page;
}
const CodePage& Utf8() {
  static const CodePage code_page("UTF-8");
  return code_page;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

TEST(DecodeListBytesTest, ChoosesTheEncodingByMarkElseTheCodePage) {
  const struct {
    const char* name;
    std::string bytes;
    const CodePage* code_page;
    std::string text;  // the list text, UTF-8
  } cases[] = {
      {"plain", "a\r\nb", &Cp1251(), "a\r\nb"},
      {"UTF-8 mark", "\xEF\xBB\xBF" "a\r\nb\r\n", &Cp1251(), "a\r\nb\r\n"},
      {"UTF-16LE", Bytes({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0}), &Utf8(), "a\r\nb"},
      {"UTF-16BE", Bytes({0xFE, 0xFF, 0, 'a', 0, '\n', 0, 'b'}), &Utf8(), "a\r\nb"},
      {"UTF-16LE odd byte", Bytes({0xFF, 0xFE, 'a', 0, 'b'}), &Utf8(), "a"},
      {"UTF-16LE then NULs", Bytes({0xFF, 0xFE, 0, 0, 'a', 0}), &Utf8(), ""},
      {"mark only", Bytes({0xFF, 0xFE}), &Utf8(), ""},
      {"UTF-8 mark only", "\xEF\xBB\xBF", &Utf8(), ""},
      {"UTF-16 without mark", Bytes({'a', 0, 'b', 0}), &Cp1251(), "a"},
      {"Cyrillic UTF-8 with mark", "\xEF\xBB\xBF\xD0\x96", &Cp1251(), "Ж"},
      {"Cyrillic UTF-8 without mark", "\xD0\x96", &Cp1251(), "Р–"},
      {"Cyrillic 1251", "\xC6\xE4", &Cp1251(), "Жд"},
      {"short mark", "\xEF\xBB", &Cp1251(), "п»"},
      {"malformed UTF-8", "a\xC3", &Utf8(), "a\xEF\xBF\xBD"},
      {"malformed after mark", "\xEF\xBB\xBF\xFF" "b", &Cp1251(), "\xEF\xBF\xBD" "b"},
      {"lone CR and LF", "a\n\rb\rc", &Utf8(), "a\r\n\r\nb\r\nc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkList list = LinkList::FromFileText(DecodeListBytes(c.bytes, *c.code_page));
    EXPECT_EQ(U8(list.Text()), c.text);
  }
}

// Under a UTF-8 locale whose language reads windows-1251, a list falls back
// to it only where its text is not valid UTF-8, and only without a mark.
TEST(DecodeListBytesTest, FallsBackOnlyForTextThatIsNotUtf8) {
  const CodePage russian = CodePage::FromLocale("ru_RU.UTF-8", "UTF-8");
  const struct {
    const char* name;
    std::string bytes;
    const CodePage* code_page;
    std::string text;      // the list text, UTF-8
    const char* fallback;  // the code page fallen back to, if any
  } cases[] = {
      {"ASCII", "a\r\nb", &russian, "a\r\nb", nullptr},
      {"valid UTF-8", "\xD0\x96\xD0\xB4", &russian, "Жд", nullptr},
      {"windows-1251", "\xC6\xE4", &russian, "Жд", "windows-1251"},
      {"malformed after a long ASCII run", std::string(100, 'a') + "\xC6", &russian,
       std::string(100, 'a') + "Ж", "windows-1251"},
      {"malformed before the first NUL", "\xC6\0\xD0\x96"s, &russian, "Ж", "windows-1251"},
      // What follows the first NUL is no part of the text.
      {"malformed only after the first NUL", "\xD0\x96\0\xC6"s, &russian, "Ж", nullptr},
      {"U+FFFD itself, malformed after a NUL", "\xEF\xBF\xBD\0\xC6"s, &russian,
       "\xEF\xBF\xBD", nullptr},
      {"UTF-8 mark", "\xEF\xBB\xBF\xC6", &russian, "\xEF\xBF\xBD", nullptr},
      {"UTF-16 mark", Bytes({0xFF, 0xFE, 0x16, 0x04}), &russian, "Ж", nullptr},
      {"UTF-8 named", "\xC6\xE4", &Utf8(), "\xEF\xBF\xBD\xEF\xBF\xBD", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CodePage> fallback = Utf8();  // to be reset where nothing fell back
    const LinkList list = LinkList::FromFileText(DecodeListBytes(c.bytes, *c.code_page, &fallback));
    EXPECT_EQ(U8(list.Text()), c.text);
    EXPECT_EQ(fallback ? fallback->label() : "", c.fallback ? c.fallback : "");
  }
}

// UTF-8 decodes as ICU's own UTF-8 reader decodes it, malformed sequences
// included, however ASCII and other bytes are mixed.
TEST(DecodeListBytesTest, Utf8AgreesWithIcuOnRandomBytes) {
  const std::string alphabet = "a\r\n\x7F\x80\xBF\xC2\xD0\xE0\xE2\xED\xF0\xF4\xFF";
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 40, ' ');
    for (char& byte : bytes) byte = alphabet[random() % alphabet.size()];
    if (round % 7 == 0) bytes.insert(0, std::string(random() % 40, 'x'));  // the fast lane
    const icu::UnicodeString icu =
        icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
    const std::u16string expected(icu.getBuffer(), static_cast<std::size_t>(icu.length()));
    const TextBuffer decoded = DecodeListBytes(bytes, Utf8());
    ASSERT_EQ(std::u16string_view(decoded), expected) << ::testing::PrintToString(bytes);
  }
}

TEST(EncodeListTextTest, UsesTheCodePageOnlyWhenItHoldsEveryCharacter) {
  const CodePage compound_text("x11-compound-text");
  const struct {
    const char* name;
    std::u16string text;
    const CodePage* code_page;
    std::string bytes;
  } cases[] = {
      {"ASCII", u"a\r\nb\r\n", &Cp1251(), "a\r\nb\r\n"},
      {"empty", u"", &Cp1251(), ""},
      {"Cyrillic", u"Жд\r\n", &Cp1251(), "\xC6\xE4\r\n"},
      {"UTF-8 page", u"Жд✓\r\n", &Utf8(), "\xD0\x96\xD0\xB4\xE2\x9C\x93\r\n"},
      {"not in 1251", u"Ж✓", &Cp1251(), "\xEF\xBB\xBF\xD0\x96\xE2\x9C\x93"},
      {"no look-alikes", u"ä", &Cp1251(), "\xEF\xBB\xBF\xC3\xA4"},
      {"lone surrogate", std::u16string(u"a") + char16_t(0xD800), &Utf8(),
       Bytes({0xFF, 0xFE, 'a', 0, 0x00, 0xD8})},
      // This converter drops CR and the C1 controls without a word.
      {"dropped silently", u"x\u0080y\r\n", &compound_text, "\xEF\xBB\xBFx\xC2\x80y\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkList list(c.text);
    const std::string bytes = EncodeListText(list, *c.code_page);
    EXPECT_EQ(bytes, c.bytes);
    // Whatever was written reads back as the same text.
    EXPECT_EQ(LinkList::FromFileText(DecodeListBytes(bytes, *c.code_page)).Text(), c.text);
  }
}

class ListFileTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
};

TEST_F(ListFileTest, SavesAndLoadsBackTheSameList) {
  LinkList list;
  list.Add(u"a");
  list.Add(u"b");
  const fs::path path = folder_.Path("out.txt");
  list.SaveToFile(path, Cp1251());
  EXPECT_EQ(folder_.Read(path), "a\r\nb\r\n");
  LinkList loaded(u"old");
  loaded.LoadFromFile(path, Cp1251());
  EXPECT_EQ(loaded.Text(), u"a\r\nb\r\n");
  LinkList().SaveToFile(path, Cp1251());
  EXPECT_EQ(folder_.Read(path), "");
}

TEST_F(ListFileTest, LoadFailuresNameTheFileAndLeaveTheListAlone) {
  ASSERT_EQ(::mkfifo(folder_.Path("fifo").c_str(), 0600), 0);
  fs::create_directory(folder_.Path("folder"));
  const std::string absolute = folder_.path().string();
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {folder_.Path("missing.txt"),
       "Не удаётся открыть файл \"" + absolute + "/missing.txt\". No such file or directory"},
      {folder_.Path("folder"),
       "Не удаётся открыть файл \"" + absolute + "/folder\". Is a directory"},
      {folder_.Path("fifo"),
       "Не удаётся открыть файл \"" + absolute + "/fifo\". Not a regular file"},
      {"/dev/zero", "Не удаётся открыть файл \"/dev/zero\". Not a regular file"},
      {"", "Не удаётся открыть файл \"\". No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    LinkList list(u"kept");
    try {
      list.LoadFromFile(c.path, Utf8());
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.kind(), FileError::Kind::kOpen);
    }
    EXPECT_EQ(list.Text(), u"kept");
  }
}

TEST_F(ListFileTest, RelativePathsAreNamedAbsolute) {
  const fs::path before = fs::current_path();
  fs::current_path(folder_.path());
  try {
    LinkList().LoadFromFile("nothing here.txt", Utf8());
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Не удаётся открыть файл \"" + folder_.path().string() +
                  "/nothing here.txt\". No such file or directory");
  }
  fs::current_path(before);
}

TEST_F(ListFileTest, SaveKeepsPermissionsAndFollowsSymbolicLinks) {
  const fs::path target = folder_.Write("target.txt", "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("target.txt", folder_.Path("link.txt"));
  LinkList(u"new").SaveToFile(folder_.Path("link.txt"), Utf8());
  EXPECT_TRUE(fs::is_symlink(folder_.Path("link.txt")));
  EXPECT_EQ(folder_.Read(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  const mode_t old_mask = ::umask(022);
  LinkList(u"x").SaveToFile(folder_.Path("fresh.txt"), Utf8());
  ::umask(old_mask);
  EXPECT_EQ(fs::status(folder_.Path("fresh.txt")).permissions() & fs::perms::all,
            fs::perms(0644));
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"fresh.txt", "link.txt", "target.txt"}));
}

TEST_F(ListFileTest, SaveWritesIntoDevices) {
  EXPECT_NO_THROW(LinkList(u"x").SaveToFile("/dev/null", Utf8()));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(ListFileTest, CreateFailuresLeaveTheDiskUnchanged) {
  fs::create_directory(folder_.Path("folder"));
  const std::string absolute = folder_.path().string();
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {folder_.Path("no folder/out.txt"),
       "Не удаётся создать файл \"" + absolute + "/no folder/out.txt\". No such file or directory"},
      {folder_.Path("folder"),
       "Не удаётся создать файл \"" + absolute + "/folder\". Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      LinkList(u"x").SaveToFile(c.path, Utf8());
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.kind(), FileError::Kind::kCreate);
    }
  }
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"folder"});
}

TEST_F(ListFileTest, ReadOnlyTargetsAndFoldersFailToBeCreated) {
  const fs::path read_only = folder_.Write("read-only.txt", "old");
  fs::create_directory(folder_.Path("locked"));
  const fs::path in_locked = folder_.Write("locked/list.txt", "old too");
  fs::permissions(read_only, fs::perms(0444));
  fs::permissions(folder_.Path("locked"), fs::perms(0555));
  fs::permissions(folder_.path(), fs::perms(0777));
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(read_only.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(in_locked.c_str(), 65534, 65534), 0);
  }
  for (const fs::path& path : {read_only, in_locked}) {
    SCOPED_TRACE(path);
    const testing::Outcome result = testing::RunInChild([&]() -> testing::Outcome {
      testing::BecomeUnprivileged();
      try {
        LinkList(u"new").SaveToFile(path, Utf8());
      } catch (const FileError& error) {
        return {error.kind() == FileError::Kind::kCreate ? 0 : 1, "", error.what()};
      }
      return {2, "", ""};  // no error at all
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "Не удаётся создать файл \"" + path.string() + "\". Permission denied");
  }
  EXPECT_EQ(folder_.Read(read_only), "old");
  EXPECT_EQ(folder_.Read(in_locked), "old too");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"locked", "read-only.txt"}));
}

TEST_F(ListFileTest, AFailedWriteLeavesTheOldFileIntactAndNoTemporaryFile) {
  const std::string old_content(1000, 'o');
  const fs::path target = folder_.Write("list.txt", old_content);
  const testing::Outcome result = testing::RunInChild([&]() -> testing::Outcome {
    testing::LimitFileSize(4096);
    LinkList big;
    for (int i = 0; i < 1000; ++i) big.Add(u"a.long.enough.example.org");
    try {
      big.SaveToFile(target, Utf8());
    } catch (const FileError& error) {
      return {error.kind() == FileError::Kind::kWrite ? 0 : 1, "", error.what()};
    }
    return {2, "", ""};  // no error at all
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "Ошибка записи в файл \"" + target.string() + "\". File too large");
  EXPECT_EQ(folder_.Read(target), old_content);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"list.txt"});
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(ListFileTest, AFileLargerThanMemoryExceedsCapacity) {
  const fs::path huge = folder_.Path("huge.txt");
  { std::ofstream(huge) << "a"; }
  fs::resize_file(huge, std::uintmax_t{1} << 30);  // sparse: costs no disk
  const testing::Outcome result = testing::RunInChild([&]() -> testing::Outcome {
    testing::LimitAddressSpace(rlim_t{256} << 20);
    LinkList list(u"kept");
    try {
      list.LoadFromFile(huge, Utf8());
    } catch (const CapacityError& error) {
      return {list.Text() == u"kept" ? 0 : 1, "", error.what()};
    }
    return {2, "", ""};  // no error at all
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "Текст файла \"" + huge.string() + "\" превышает объём доступной памяти");
}
#endif

}  // namespace
}  // namespace tessarin
