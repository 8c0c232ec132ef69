// Saving through PendingFile on Linux: what the target keeps, targets written
// through, paths that cannot be saved, and what is left behind when a save
// ends early. The save contract both platforms keep is pending_file_test.cpp.
#include "tessarin/pending_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <climits>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "tessarin/errors.h"
#include "temp_folder.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::RunInChild;
using testing::TempFolder;

constexpr std::string_view kNew = "http://new.example\r\n";

// Returns everything readable from `fd` until its writers are gone.
std::string ReadToEnd(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

// Returns the message of the FileError that `save` throws, or "" if none.
template <class Save>
std::string FailureOf(Save&& save) {
  try {
    save();
  } catch (const FileError& error) {
    return error.what();
  }
  return "";
}

class PendingFileTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(PendingFileTest, SavesUnderTheLongestNameTheFolderTakes) {
  const std::string name = std::string(251, 'n') + ".txt";  // 255 bytes
  ReplaceFileContent(folder_.Path(name), kNew);
  EXPECT_EQ(folder_.Read(name), kNew);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{name});
}

// Found when the save is prepared, not at the rename after the other
// results are in place.
TEST_F(PendingFileTest, NameTheFileSystemCannotHoldFailsWhenPrepared) {
  folder_.Write("a.txt", "");
  std::string deep = folder_.path().string();
  while (deep.size() < PATH_MAX) deep += "/.";
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"a name of 256 bytes", folder_.Path(std::string(252, 'n') + ".txt")},
      {"a Cyrillic name of 300 bytes", folder_.Path([] {
         std::string name;
         for (int i = 0; i < 8; ++i) name += "отчёт_по_ссылкам_";
         return name + "сайта.csv";
       }())},
      {"a path of PATH_MAX bytes", deep + "/new.txt"},
      {"a path through a file", folder_.Path("a.txt/new.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string failure = FailureOf([&] { PendingFile file(c.path); });
    EXPECT_EQ(failure.rfind("Не удаётся создать файл \"", 0), 0u) << failure;
    EXPECT_TRUE(failure.ends_with(c.path.ends_with("a.txt/new.txt")
                                      ? "\". Это не каталог"
                                      : "\". Слишком длинное имя файла"))
        << failure;
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"a.txt"});
  }
}

TEST_F(PendingFileTest, SymbolicLinkLoopIsAnErrorAndNoLinkChanges) {
  fs::create_symlink("lb", folder_.Path("la"));
  fs::create_symlink("la", folder_.Path("lb"));
  EXPECT_EQ(FailureOf([&] { PendingFile file(folder_.Path("la")); }),
            "Не удаётся создать файл \"" + folder_.Path("la") +
                "\". Слишком много уровней символических ссылок");
  EXPECT_TRUE(fs::is_symlink(folder_.Path("la")));
  EXPECT_TRUE(fs::is_symlink(folder_.Path("lb")));
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"la", "lb"}));
}

TEST_F(PendingFileTest, PathsNamingDescriptorsAreWrittenThroughThem) {
  // A pipe, as in `tessarin-check -w /dev/stdout | cat`.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  for (const std::string& path : {"/dev/fd/" + std::to_string(ends[1]),
                                  "/proc/self/fd/" + std::to_string(ends[1])}) {
    SCOPED_TRACE(path);
    PendingFile file(path);
    EXPECT_TRUE(file.WritesThrough());
    file.Write(kNew);
    file.Commit();
  }
  ::close(ends[1]);
  EXPECT_EQ(ReadToEnd(ends[0]), std::string(kNew) + std::string(kNew));
  ::close(ends[0]);

  // A file opened for appending, as in `>> log.txt`: what it held stays.
  const std::string log = folder_.Write("log.txt", "HEADER\n");
  const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(appending, 0);
  ReplaceFileContent("/dev/fd/" + std::to_string(appending), kNew);
  EXPECT_EQ(folder_.Read("log.txt"), "HEADER\n" + std::string(kNew));

  // A file deleted while open: written through, no new file named after it.
  ASSERT_EQ(::unlink(log.c_str()), 0);
  ReplaceFileContent("/dev/fd/" + std::to_string(appending), kNew);
  ::close(appending);
  EXPECT_TRUE(folder_.Names().empty());

  EXPECT_EQ(FailureOf([] { PendingFile file("/dev/fd/987"); }),
            "Не удаётся создать файл \"/dev/fd/987\". Неверный дескриптор файла");
}

TEST_F(PendingFileTest, FileWithSeveralLinksIsWrittenInPlace) {
  const std::string target = folder_.Write("list.txt", "old\r\n");
  fs::create_hard_link(target, folder_.Path("other name.txt"));
  ReplaceFileContent(target, kNew);
  EXPECT_EQ(folder_.Read("list.txt"), kNew);
  EXPECT_EQ(folder_.Read("other name.txt"), kNew);
  EXPECT_EQ(fs::hard_link_count(target), 2u);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"list.txt", "other name.txt"}));
}

TEST_F(PendingFileTest, ReplacedFileKeepsModeAndExtendedAttributes) {
  const std::string target = folder_.Write("list.txt", "old\r\n");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string value = "kept";
  if (::setxattr(target.c_str(), "user.tessarin", value.data(), value.size(), 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
  }
  ReplaceFileContent(target, kNew);
  EXPECT_EQ(folder_.Read("list.txt"), kNew);
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  char got[16] = {};
  EXPECT_EQ(::getxattr(target.c_str(), "user.tessarin", got, sizeof got),
            static_cast<ssize_t>(value.size()));
  EXPECT_EQ(std::string(got), value);
}

TEST_F(PendingFileTest, FileWhoseOwnerCannotBeKeptIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
  // root's file, writable by all, in a folder open to all: another user may
  // write it but could not give a new file root as its owner.
  fs::permissions(folder_.path(), fs::perms::all);
  const std::string target = folder_.Write("list.txt", "old\r\n");
  fs::permissions(target, fs::perms::all);
  const Outcome saved = RunInChild([&] {
    testing::BecomeUnprivileged();
    ReplaceFileContent(target, kNew);
    return Outcome{0, "", ""};
  });
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(folder_.Read("list.txt"), kNew);
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"list.txt"});
}

TEST_F(PendingFileTest, SameFileIsJudgedByIdentityOrResolvedPath) {
  folder_.Write("x.txt", "");
  fs::create_hard_link(folder_.Path("x.txt"), folder_.Path("x-link.txt"));
  fs::create_symlink("x.txt", folder_.Path("x-symlink.txt"));
  fs::create_symlink("new.txt", folder_.Path("dangling.txt"));
  const fs::path before = fs::current_path();
  fs::current_path(folder_.path());
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"x.txt", "./x.txt", true},
      {"x.txt", folder_.Path("x-link.txt"), true},
      {"x.txt", "x-symlink.txt", true},
      {"new.txt", "./new.txt", true},
      {"new.txt", "dangling.txt", true},
      {"x.txt", "new.txt", false},
      {"new.txt", "other.txt", false},
      {"x.txt", "/dev/stdout", false},
      // Written through into one file, device or pipe, where bytes would mix.
      {"/dev/stdout", "/dev/stdout", true},
      {"/dev/stdout", "/proc/self/fd/1", true},
      {"/dev/zero", "/dev/zero", true},
      {"/dev/null", "/dev/zero", false},
      {"/dev/null", "/dev/null", false},  // nothing is kept there to mix
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    const PendingFile a(c.a);
    const PendingFile b(c.b);
    EXPECT_EQ(a.SameFileAs(b), c.same);
  }
  fs::current_path(before);
}

// Standard output however named, and what a result would replace.
TEST_F(PendingFileTest, DescriptorsAndReplacedFilesAreKnownByIdentity) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int copy = ::dup(ends[1]);
  const std::string x = folder_.Write("x.txt", "");
  fs::create_hard_link(x, folder_.Path("x-link.txt"));
  const std::string pipe = "/dev/fd/" + std::to_string(ends[1]);
  const struct {
    std::string target;
    bool into_pipe;
    bool replaces_x;
  } cases[] = {
      {pipe, true, false},
      {"/proc/self/fd/" + std::to_string(copy), true, false},
      {"/dev/null", false, false},
      {x, false, true},
      {folder_.Path("x-link.txt"), false, true},
      {folder_.Path("new.txt"), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const PendingFile file(c.target);
    EXPECT_EQ(file.WritesInto(ends[1]), c.into_pipe);
    EXPECT_EQ(file.Replaces(x), c.replaces_x);
  }
  EXPECT_FALSE(PendingFile(pipe).Replaces(pipe));  // a stream replaces nothing
  for (const int fd : {ends[0], ends[1], copy}) ::close(fd);
}

TEST_F(PendingFileTest, TerminatingSignalsRemoveTheTemporaryFile) {
  const std::string target = folder_.Write("list.txt", "old\r\n");
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(signal_number);
    const Outcome ended = RunInChild([&] {
      RemovePendingFilesOnSignals();
      PendingFile file(target);
      file.Write(kNew);
      ::raise(signal_number);
      return Outcome{0, "", "the signal did not end the process"};
    });
    EXPECT_EQ(ended.status, testing::kChildSignalled + signal_number) << ended.err;
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"list.txt"});
    EXPECT_EQ(folder_.Read("list.txt"), "old\r\n");
  }
}

TEST_F(PendingFileTest, IgnoredSignalsStayIgnored) {
  const Outcome ended = RunInChild([&] {
    std::signal(SIGHUP, SIG_IGN);
    RemovePendingFilesOnSignals();
    ::raise(SIGHUP);
    return Outcome{0, "", ""};
  });
  EXPECT_EQ(ended.status, 0);
}

}  // namespace
}  // namespace tessarin
