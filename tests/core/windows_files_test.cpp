// List files on Windows: how reading shares a file with other programs,
// what a replaced target keeps and which targets cannot be replaced (the
// save contract both platforms keep is pending_file_test.cpp), names beyond
// ASCII, and the messages of failures; and the cores the process may use.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "system.h"
#include "system_reason.h"
#include "temp_folder.h"
#include "tessarin/errors.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"
#include "tessarin/pending_file.h"
#include "test_text.h"
#include "windows/handle.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using internal::Handle;
using testing::SystemReason;
using testing::Utf8Text;

const CodePage& Utf8() {
  static const CodePage code_page("UTF-8");
  return code_page;
}

// Opens `path` as another program would, with `access` and `share`.
Handle OpenHeld(const fs::path& path, DWORD access, DWORD share) {
  return internal::OwnHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Returns the FileError that `run` throws; fails the test when it throws none.
FileError FailureOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const FileError& error) {
    return error;
  }
  ADD_FAILURE() << "no error";
  return FileError(FileError::Kind::kOpen, {}, "");
}

std::string OpenMessage(const fs::path& path, DWORD code) {
  return "Не удаётся открыть файл \"" + Utf8Text(path) + "\". " + SystemReason(code);
}

std::string CreateMessage(const fs::path& path, DWORD code) {
  return "Не удаётся создать файл \"" + Utf8Text(path) + "\". " + SystemReason(code);
}

class WindowsFilesTest : public ::testing::Test {
 protected:
  [[nodiscard]] fs::path In(const fs::path& name) const { return folder_.path() / name; }

  testing::TempFolder folder_;
};

// A list is read with read-sharing only: while another program has the file
// open, it is read if that program only reads, and refused if it writes.
TEST_F(WindowsFilesTest, ListsAreReadBesideReadersButNotBesideWriters) {
  const fs::path list = folder_.Write("list.txt", "a.example\r\n");
  const struct {
    const char* name;
    DWORD access, share;
    bool loads;
  } cases[] = {
      {"a reader sharing reading", GENERIC_READ, FILE_SHARE_READ, true},
      {"a reader sharing all", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {"a writer sharing reading", GENERIC_WRITE, FILE_SHARE_READ, false},
      {"a writer sharing all", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {"a reader sharing nothing", GENERIC_READ, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Handle held = OpenHeld(list, c.access, c.share);
    ASSERT_TRUE(held);
    LinkList loaded(u"kept");
    if (c.loads) {
      loaded.LoadFromFile(list, Utf8());
      EXPECT_EQ(loaded.Text(), u"a.example\r\n");
      continue;
    }
    const FileError error = FailureOf([&] { loaded.LoadFromFile(list, Utf8()); });
    EXPECT_EQ(error.kind(), FileError::Kind::kOpen);
    EXPECT_EQ(error.what(), OpenMessage(list, ERROR_SHARING_VIOLATION));
    EXPECT_EQ(loaded.Text(), u"kept");
  }
}

// Replaced, not created anew: the file keeps what the target carried.
TEST_F(WindowsFilesTest, ReplacedFileKeepsTheTargetsAttributes) {
  const fs::path target = folder_.Write("list.txt", "old\r\n");
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN);
  LinkList(u"new\r\n").SaveToFile(target, Utf8());
  EXPECT_EQ(folder_.Read("list.txt"), "new\r\n");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"list.txt"});
  EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(WindowsFilesTest, TargetsThatCannotBeReplacedFailAndStayAsTheyWere) {
  const fs::path read_only = folder_.Write("read-only.txt", "old\r\n");
  SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
  fs::create_directory(In("folder"));
  const struct {
    fs::path target;
    DWORD reason;
  } cases[] = {
      {read_only, ERROR_ACCESS_DENIED},
      {In("folder"), ERROR_ACCESS_DENIED},
      {In("no folder") / "list.txt", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8Text(c.target));
    const FileError error = FailureOf([&] { LinkList(u"new").SaveToFile(c.target, Utf8()); });
    EXPECT_EQ(error.kind(), FileError::Kind::kCreate);
    EXPECT_EQ(error.what(), CreateMessage(c.target, c.reason));
  }
  EXPECT_EQ(folder_.Read("read-only.txt"), "old\r\n");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"folder", "read-only.txt"}));
}

// Found when the save is prepared, not when the new file is moved in after
// the other results are in place.
TEST_F(WindowsFilesTest, NamesTheFileSystemCannotHoldFailWhenPrepared) {
  const struct {
    const char* name;
    fs::path target;
  } cases[] = {
      // A "\\?\" path may be longer than MAX_PATH; its name still may not.
      {"a name of 256 characters", LR"(\\?\)" + In(std::string(252, 'n') + ".txt").wstring()},
      {"a path of MAX_PATH characters", In(std::string(250, 'p'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileError error = FailureOf([&] { PendingFile file(c.target); });
    EXPECT_EQ(error.kind(), FileError::Kind::kCreate);
    EXPECT_EQ(std::string(error.what()).rfind("Не удаётся создать файл \"", 0), 0u)
        << error.what();
    EXPECT_TRUE(folder_.Names().empty());
  }
}

// A target that another program holds open without sharing it cannot be
// replaced: the save fails at Commit and the temporary file goes.
TEST_F(WindowsFilesTest, TargetHeldOpenByAnotherProgramStaysAsItWas) {
  const fs::path target = folder_.Write("list.txt", "old\r\n");
  const Handle held = OpenHeld(target, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(held);
  const FileError error = FailureOf([&] { LinkList(u"new").SaveToFile(target, Utf8()); });
  EXPECT_EQ(error.kind(), FileError::Kind::kCreate);
  EXPECT_EQ(std::string(error.what()).rfind("Не удаётся создать файл \"" + Utf8Text(target) + "\". ", 0),
            0u)
      << error.what();
  EXPECT_EQ(folder_.Read("list.txt"), "old\r\n");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"list.txt"});
}

TEST_F(WindowsFilesTest, CyrillicFolderAndFileNamesWorkBothWays) {
  const fs::path folder = In(u8"Папка списков");
  fs::create_directory(folder);
  const fs::path list = folder / u8"Список ссылок.txt";
  LinkList(u"http://пример.рф\r\n").SaveToFile(list, Utf8());
  EXPECT_EQ(folder_.Read(fs::path(u8"Папка списков") / u8"Список ссылок.txt"),
            "http://пример.рф\r\n");
  // As a program's argument, in UTF-8.
  LinkList loaded;
  loaded.LoadFromFile(PathFromArgument(Utf8Text(list)), Utf8());
  EXPECT_EQ(loaded.Text(), u"http://пример.рф\r\n");

  const fs::path missing = folder / u8"Нет такого.txt";
  const FileError error = FailureOf([&] { loaded.LoadFromFile(missing, Utf8()); });
  EXPECT_EQ(error.what(), OpenMessage(missing, ERROR_FILE_NOT_FOUND));
}

// The messages name the absolute path and give the system's reason without
// its final period.
TEST_F(WindowsFilesTest, LoadFailuresNameTheAbsolutePathAndTheSystemsReason) {
  fs::create_directory(In("folder"));
  const struct {
    fs::path given, named;
    DWORD reason;
  } cases[] = {
      {"nothing here.txt", In("nothing here.txt"), ERROR_FILE_NOT_FOUND},
      {In("missing.txt"), In("missing.txt"), ERROR_FILE_NOT_FOUND},
      {In("no folder") / "list.txt", In("no folder") / "list.txt", ERROR_PATH_NOT_FOUND},
      {In("folder"), In("folder"), ERROR_ACCESS_DENIED},
  };
  const fs::path before = fs::current_path();
  fs::current_path(folder_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8Text(c.given));
    const FileError error = FailureOf([&] { LinkList().LoadFromFile(c.given, Utf8()); });
    EXPECT_EQ(error.kind(), FileError::Kind::kOpen);
    EXPECT_EQ(error.what(), OpenMessage(c.named, c.reason));
    EXPECT_NE(std::string(error.what()).back(), '.');
  }
  fs::current_path(before);
}

TEST_F(WindowsFilesTest, DevicesAreWrittenThroughButNotRead) {
  PendingFile nul("NUL");
  EXPECT_TRUE(nul.WritesThrough());
  nul.Write("a.example\r\n");
  EXPECT_NO_THROW(nul.Commit());
  const FileError error = FailureOf([] { LinkList().LoadFromFile("NUL", Utf8()); });
  EXPECT_EQ(error.kind(), FileError::Kind::kOpen);
  EXPECT_NE(std::string(error.what()).find("Это не обычный файл"), std::string::npos)
      << error.what();
}

// Under the ANSI code page, the locale's, a list is saved in it when it
// holds every character exactly, else as UTF-8 with its byte-order mark, else
// (lone surrogates) as UTF-16LE with its mark; each reads back as it was,
// the code page reading a list that is UTF-8 as UTF-8.
TEST_F(WindowsFilesTest, ListsTheAnsiCodePageCannotHoldAreSavedWithoutLoss) {
  const CodePage ansi = CodePage::FromLocale();
  EXPECT_EQ(ansi.name(), "windows-" + std::to_string(GetACP()));
  EXPECT_TRUE(ansi.FallsBack());
  const struct {
    const char* name;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {"ASCII", u"a.example\r\n", "a.example\r\n"},
      {"a check mark", u"пример.рф ✓\r\n",
       "\xEF\xBB\xBF\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84 \xE2\x9C\x93\r\n"},
      {"a lone surrogate", std::u16string(u"a") + char16_t(0xDC00),
       std::string("\xFF\xFE" "a\0\x00\xDC", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkList(c.text).SaveToFile(In("list.txt"), ansi);
    EXPECT_EQ(folder_.Read("list.txt"), c.bytes);
    LinkList loaded;
    loaded.LoadFromFile(In("list.txt"), ansi);
    EXPECT_EQ(loaded.Text(), c.text);
  }
}

TEST(WindowsSystemTest, CoresAreThoseOfTheProcessesAffinity) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  if (system == 1) GTEST_SKIP() << "one core only";
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), 1));
  const unsigned restricted = internal::CoresAvailable();
  SetProcessAffinityMask(GetCurrentProcess(), process);
  EXPECT_EQ(restricted, 1u);
  EXPECT_GT(internal::CoresAvailable(), 1u);
}

}  // namespace
}  // namespace tessarin
