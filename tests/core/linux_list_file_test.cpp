// List files on Linux: reading and saving through the POSIX file layer
// (FIFOs, devices, permissions, symbolic links, resource limits, files that
// grow while read), and the decoding compared with ICU's own converters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "temp_folder.h"
#include "tessarin/errors.h"
#include "tessarin/list_file.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

const CodePage& Utf8() {
  static const CodePage code_page("UTF-8");
  return code_page;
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

// Some of ICU's converters drop characters without reporting them: what
// they write must read back as the very same text, or the list is saved as
// UTF-8 with its byte-order mark.
TEST(EncodeListTextTest, ConvertersThatDropCharactersSilentlyGiveWayToUtf8) {
  const CodePage compound_text("x11-compound-text");  // drops CR and the C1 controls
  const std::u16string text = u"x\u0080y\r\n";
  const std::string bytes = EncodeListText(LinkList(text), compound_text);
  EXPECT_EQ(bytes, "\xEF\xBB\xBFx\xC2\x80y\r\n");
  EXPECT_EQ(LinkList::FromFileText(DecodeListBytes(bytes, compound_text)).Text(), text);
}

// A list saved in UTF-16 is UTF-16 in the byte order named, after its mark,
// and reads back as it was in any code page, lone surrogates and a leading
// U+FEFF too.
TEST(EncodeListTextTest, Utf16IsSavedInTheOrderNamedWithItsMark) {
  const std::u16string text = u"\uFEFFhttp://\u043F\u0440.\u0440\u0444\r\n\xD800x\r\n";
  std::string little = "\xFF\xFE";
  std::string big = "\xFE\xFF";
  for (const char16_t unit : text) {
    little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  }
  const struct {
    const char* name;
    const std::string& bytes;
  } cases[] = {
      {"UTF-16", little}, {"utf-16le", little}, {"UTF-16BE", big}, {"UnicodeBig", big},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = EncodeListText(LinkList(text), CodePage(c.name));
    EXPECT_EQ(bytes, c.bytes);
    for (const char* reader : {c.name, "UTF-8", "windows-1251"}) {
      EXPECT_EQ(LinkList::FromFileText(DecodeListBytes(bytes, CodePage(reader))).Text(), text);
    }
  }
}

class PosixListFileTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
};

TEST_F(PosixListFileTest, LoadFailuresNameTheFileAndLeaveTheListAlone) {
  ASSERT_EQ(::mkfifo(folder_.Path("fifo").c_str(), 0600), 0);
  fs::create_directory(folder_.Path("folder"));
  const std::string absolute = folder_.path().string();
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {folder_.Path("missing.txt"),
       "Не удаётся открыть файл \"" + absolute + "/missing.txt\". Нет такого файла или каталога"},
      {folder_.Path("folder"),
       "Не удаётся открыть файл \"" + absolute + "/folder\". Это каталог"},
      {folder_.Path("fifo"),
       "Не удаётся открыть файл \"" + absolute + "/fifo\". Это не обычный файл"},
      {"/dev/zero", "Не удаётся открыть файл \"/dev/zero\". Это не обычный файл"},
      {"", "Не удаётся открыть файл \"\". Нет такого файла или каталога"},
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

TEST_F(PosixListFileTest, RelativePathsAreNamedAbsolute) {
  const fs::path before = fs::current_path();
  fs::current_path(folder_.path());
  try {
    LinkList().LoadFromFile("nothing here.txt", Utf8());
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Не удаётся открыть файл \"" + folder_.path().string() +
                  "/nothing here.txt\". Нет такого файла или каталога");
  }
  fs::current_path(before);
}

TEST_F(PosixListFileTest, SaveKeepsPermissionsAndFollowsSymbolicLinks) {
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

TEST_F(PosixListFileTest, SaveWritesIntoDevices) {
  EXPECT_NO_THROW(LinkList(u"x").SaveToFile("/dev/null", Utf8()));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(PosixListFileTest, CreateFailuresLeaveTheDiskUnchanged) {
  fs::create_directory(folder_.Path("folder"));
  const std::string absolute = folder_.path().string();
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {folder_.Path("no folder/out.txt"),
       "Не удаётся создать файл \"" + absolute +
           "/no folder/out.txt\". Нет такого файла или каталога"},
      {folder_.Path("folder"),
       "Не удаётся создать файл \"" + absolute + "/folder\". Это каталог"},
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

TEST_F(PosixListFileTest, ReadOnlyTargetsAndFoldersFailToBeCreated) {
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
    EXPECT_EQ(result.err, "Не удаётся создать файл \"" + path.string() + "\". Отказано в доступе");
  }
  EXPECT_EQ(folder_.Read(read_only), "old");
  EXPECT_EQ(folder_.Read(in_locked), "old too");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"locked", "read-only.txt"}));
}

TEST_F(PosixListFileTest, AFailedWriteLeavesTheOldFileIntactAndNoTemporaryFile) {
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
  EXPECT_EQ(result.err, "Ошибка записи в файл \"" + target.string() + "\". Файл слишком велик");
  EXPECT_EQ(folder_.Read(target), old_content);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"list.txt"});
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(PosixListFileTest, AFileLargerThanMemoryExceedsCapacity) {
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

// The pages of this process's address space, as /proc counts them; read
// without allocating, which would map a heap of its own for a new thread.
std::size_t MappedPages() {
  char text[64] = {};
  const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (statm < 0) return 0;
  const ssize_t got = ::read(statm, text, sizeof text - 1);
  ::close(statm);
  return got > 0 ? std::strtoul(text, nullptr, 10) : 0;
}

// A list file that something appends to while it is read is read as it was
// when opened: the appending starts once the file is open and the reader
// has made room for it as it was (its 32 MiB mapped), long before they have
// all been read. Had it started at the open itself, a reader kept waiting
// between opening the file and taking its size (a loaded machine) would
// have seen it grow.
TEST_F(PosixListFileTest, GrowingFileIsReadAsItWasWhenOpened) {
  const std::string start(32 << 20, 'a');
  const std::string path = folder_.Write("grow.txt", start);
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
  const std::string more(1 << 20, 'b');
  std::atomic<bool> read = false;
  std::thread appender;
  // The pages mapped once the appender runs; the reader's room comes on top.
  std::atomic<std::size_t> room = SIZE_MAX;
  {
    std::atomic<bool> started = false;
    appender = std::thread([&] {
      started = true;
      char event[sizeof(inotify_event) + NAME_MAX + 1];
      if (::read(watch, event, sizeof event) <= 0) return;
      while (!read && MappedPages() < room) std::this_thread::yield();
      const int file = ::open(path.c_str(), O_WRONLY | O_APPEND);
      for (int i = 0; i < 64; ++i) {
        if (::write(file, more.data(), more.size()) < 0) break;
      }
      ::close(file);
    });
    while (!started) std::this_thread::yield();
  }
  room = MappedPages() + start.size() / static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const ByteBuffer bytes = ReadListFile(path);
  read = true;
  appender.join();
  ::close(watch);
  EXPECT_EQ(bytes.size(), start.size());
  EXPECT_EQ(bytes.find('b'), ByteBuffer::npos);
}

}  // namespace
}  // namespace tessarin
