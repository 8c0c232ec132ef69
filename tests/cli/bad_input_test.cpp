// Hostile inputs and failing outputs for tessarin-check: whatever it is given,
// it either gives the right result or stops with status 2 and one message that
// names the file and the reason, and it never leaves a result file changed,
// half-written or accompanied by a temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "child_process.h"
#include "run_check_in_child.h"
#include "temp_folder.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"

namespace tessarin::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::string_view kOpenError = "tessarin-check: Cannot open file \"";
constexpr std::string_view kCreateError = "tessarin-check: Cannot create file \"";
constexpr std::string_view kWriteError = "tessarin-check: Error writing file \"";
constexpr std::uintmax_t kLargestCompared = std::uintmax_t{64} << 20;

using testing::BecomeUnprivileged;

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.Write("site.txt", "http://a.example/\r\nx.test\r\n");
    files_.Write("expected.txt", "a.example\r\nb.example\r\n");
    files_.Write("white.txt", "old white\r\n");
    files_.Write("black.txt", "old black\r\n");
    // Lists readable and results writable by the unprivileged user that some
    // cases run as: the results are prepared before the lists are read.
    fs::permissions(files_.path(), fs::perms(0777));
    for (const char* name : {"site.txt", "expected.txt"}) fs::permissions(Path(name), fs::perms(0644));
    for (const char* name : {"white.txt", "black.txt"}) fs::permissions(Path(name), fs::perms(0666));
  }

  // Every file below the folder with its content (its size only, if large),
  // and every folder: shows that a run changed nothing and left nothing behind.
  [[nodiscard]] std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(files_.path())) {
      const std::string name = fs::relative(entry.path(), files_.path()).string();
      if (entry.is_symlink()) {
        entries[name] = "-> " + fs::read_symlink(entry.path()).string();
      } else if (entry.is_regular_file() && entry.file_size() > kLargestCompared) {
        entries[name] = std::to_string(entry.file_size()) + " bytes";
      } else if (entry.is_regular_file()) {
        std::ifstream file(entry.path(), std::ios::binary);
        entries[name] = file ? std::string(std::istreambuf_iterator<char>(file), {})
                             : "(unreadable)";
      } else {
        entries[name] = "(not a regular file)";
      }
    }
    return entries;
  }

  [[nodiscard]] std::string Path(std::string_view name) const { return files_.Path(name); }

  testing::TempFolder files_;
};

TEST_F(BadInputTest, UnreadableInputsAreNamedWithTheReasonAndNothingIsWritten) {
  const struct {
    const char* name;
    std::function<std::string()> make;  // returns the input's path
    std::string reason;
    bool unprivileged = false;
  } cases[] = {
      {"folder", [&] { fs::create_directory(Path("folder")); return Path("folder"); },
       "Is a directory"},
      {"endless device", [] { return std::string("/dev/zero"); }, "Not a regular file"},
      {"socket",
       [&] {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         Path("socket").copy(address.sun_path, sizeof address.sun_path - 1);
         EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
         return Path("socket");
       },
       "No such device or address"},
      {"no read permission",
       [&] {
         files_.Write("secret.txt", "a.example\r\n");
         fs::permissions(Path("secret.txt"), fs::perms::none);
         return Path("secret.txt");
       },
       "Permission denied", true},
      {"dangling symbolic link",
       [&] { fs::create_symlink("gone.txt", Path("link.txt")); return Path("link.txt"); },
       "No such file or directory"},
      {"missing, odd name",
       [&] { return Path("-- \"Список\" 'ссылок'.txt"); }, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = c.make();
    const auto before = Snapshot();
    for (const Args& lists : {Args{input, Path("expected.txt")}, Args{Path("site.txt"), input}}) {
      const Args args = {"-e", "UTF-8", "-w", Path("white.txt"), "-b", Path("black.txt"),
                         "--", lists[0], lists[1]};
      const Outcome result =
          c.unprivileged ? RunCheckInChild(args, BecomeUnprivileged) : RunCheckHere(args);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, std::string(kOpenError) + input + "\". " + c.reason + "\n");
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(Snapshot(), before);
    }
  }
}

// Names are shown between double quotes as they are, but for names with
// control characters, which are quoted as a shell reads them back, so that
// no name can break a message's line or fake a line of its own.
TEST_F(BadInputTest, OddPathsWorkAndAreQuotedAsTheyAre) {
  // Each runs from inside the folder with relative names, so that a name
  // with leading dashes reaches the command as it stands.
  const std::string folder = files_.path().string();
  const struct {
    std::string site;
    std::string white;
    std::string shown_site;  // in the message
  } cases[] = {
      {"with space.txt", "white list.txt", '"' + Path("with space.txt") + '"'},
      {"q\"uote's.txt", "wh\"ite's.txt", '"' + Path("q\"uote's.txt") + '"'},
      {"-site.txt", "-white.txt", '"' + Path("-site.txt") + '"'},
      {"--site.txt", "--white=.txt", '"' + Path("--site.txt") + '"'},
      {"Сайт.txt", "Белый список.txt", '"' + Path("Сайт.txt") + '"'},
      {"line\nbreak.txt", "tab\there.txt", "'" + folder + "/line'$'\\n''break.txt'"},
      {"a\nWhite List: 99\n.txt", "w.txt",
       "'" + folder + "/a'$'\\n''White List: 99'$'\\n''.txt'"},
  };
  const fs::path before = fs::current_path();
  fs::current_path(files_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    files_.Write(c.site, "http://a.example/\r\n");
    const Outcome found =
        RunCheckHere({"-q", "-e", "UTF-8", "-w", c.white, "--", c.site, "expected.txt"});
    EXPECT_EQ(found.status, 1) << found.err;
    EXPECT_EQ(files_.Read(c.white), "http://a.example\r\n");

    fs::remove(c.site);
    const Outcome missing = RunCheckHere({"-e", "UTF-8", "--", c.site, "expected.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "tessarin-check: Cannot open file " + c.shown_site +
                               ". No such file or directory\n");
  }
  fs::current_path(before);
}

TEST_F(BadInputTest, StrangeContentGivesTheRightResult) {
  const std::string long_a(10'000'000, 'a');
  const std::string long_b(10'000'000, 'b');
  std::string million_empty_lines;
  for (int i = 0; i < 1'000'000; ++i) million_empty_lines += "\r\n";
  std::ifstream executable_file(TESSARIN_CHECK_EXECUTABLE, std::ios::binary);
  const std::string executable{std::istreambuf_iterator<char>(executable_file),
                               std::istreambuf_iterator<char>()};
  // The text ends at the first NUL byte: the ELF mark and a few control
  // bytes, which normalisation leaves as they are apart from lower-casing.
  const std::string executable_text = executable.substr(0, executable.find('\0'));
  ASSERT_EQ(executable_text.substr(0, 4), "\x7F" "ELF");
  for (const char byte : executable_text.substr(4)) ASSERT_LT(byte, ' ');
  const std::string executable_entry = "\x7F" "elf" + executable_text.substr(4);
  const struct {
    const char* name;
    std::string site;
    std::string expected;
    std::string white;
    std::string black;
  } cases[] = {
      // Lines are read no further than 4096 units: the site line's "b" and
      // all but 4096 units of the expected line play no part.
      {"10 million units in a line", long_a + "b", "AAB\r\n" + long_b, "",
       "http://aab\r\nhttp://" + std::string(4096, 'b') + "\r\n"},
      {"a million empty lines", million_empty_lines, million_empty_lines, "", ""},
      {"NULs first", "\0\0x.test"s, "\0a.example\r\n"s, "", ""},
      {"an executable as the site", executable, "ELF\r\n", "http://elf\r\n", ""},
      {"an executable as the expected list", "x.test", executable, "",
       "http://" + executable_entry + "\r\n"},
      {"UTF-16 with an odd byte count", "x.test", "\xFF\xFE" "a\0.\0t\0"s, "",
       "http://a.t\r\n"},
      {"UTF-16 mark only", "\xFE\xFF", "\xFF\xFE", "", ""},
      {"UTF-16 big-endian mark, then the little-endian one", "x.test", "\xFE\xFF\xFF\xFE", "",
       "http://\xEF\xBF\xBE\r\n"},
      {"UTF-8 marks", "\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF\r\n\xFF\xFE", "",
       "http://\xEF\xBB\xBF\r\nhttp://\xEF\xBF\xBD\xEF\xBF\xBD\r\n"},
      {"invalid UTF-8", "bad\xEF\xBF\xBD(x", "Bad\xC3(\r\nok\xFF.example\r\n",
       "http://bad\xEF\xBF\xBD(\r\n", "http://ok\xEF\xBF\xBD.example\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files_.Write("site.txt", c.site);
    files_.Write("expected.txt", c.expected);
    // UTF-8 named by the environment, without -e, so that invalid UTF-8
    // stays U+FFFD instead of being read in a code page the locale suggests.
    const Outcome result = RunCheckInChild(
        {"-q", "-w", Path("white.txt"), "-b", Path("black.txt"), Path("site.txt"),
         Path("expected.txt")},
        [] {
          ::setenv("LC_ALL", "C.UTF-8", 1);
          ::setenv("TESSARIN_ENCODING", "UTF-8", 1);
        });
    EXPECT_EQ(result.status, c.black.empty() ? 0 : 1) << result.err;
    EXPECT_EQ(files_.Read("white.txt"), c.white);
    EXPECT_EQ(files_.Read("black.txt"), c.black);
  }
}

TEST_F(BadInputTest, RandomBytesGiveListsThatMatchTheCounts) {
  std::mt19937 random(20240601);
  // Mostly any byte, with line breaks and letters often enough to make lines
  // and matches.
  const auto random_bytes = [&random] {
    std::string bytes(1 + random() % 8192, '\0');
    for (char& byte : bytes) {
      const unsigned value = random() % 512;
      byte = static_cast<char>(value < 256 ? value : value < 300 ? '\n' : 'a' + value % 3);
    }
    return bytes;
  };
  for (const char* encoding : {"UTF-8", "windows-1251", "GB18030"}) {
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(std::string(encoding) + " round " + std::to_string(round));
      files_.Write("site.txt", random_bytes());
      files_.Write("expected.txt", random_bytes());
      const Outcome result = RunCheckHere({"-e", encoding, "-w", Path("white.txt"), "-b",
                                           Path("black.txt"), Path("site.txt"),
                                           Path("expected.txt")});
      ASSERT_TRUE(result.status == 0 || result.status == 1) << result.err;
      // What was saved reads back as the lists that were counted.
      LinkList white;
      LinkList black;
      white.LoadFromFile(Path("white.txt"), CodePage(encoding));
      black.LoadFromFile(Path("black.txt"), CodePage(encoding));
      EXPECT_EQ(result.err, "White List: " + std::to_string(white.Count()) +
                                "\nBlack List: " + std::to_string(black.Count()) + "\n");
      EXPECT_EQ(result.status, black.Count() == 0 ? 0 : 1);
    }
  }
}

TEST_F(BadInputTest, FailedSavesLeaveTheOldFileAndNothingElse) {
  // Enough missing entries to outgrow a 4 KiB file-size limit.
  std::string expected;
  for (int i = 0; i < 500; ++i) expected += "host" + std::to_string(i) + ".example\r\n";
  files_.Write("expected.txt", expected);
  fs::create_directory(Path("folder"));
  fs::create_directory(Path("locked"));
  files_.Write("locked/black.txt", "old locked black\r\n");
  fs::permissions(Path("locked/black.txt"), fs::perms(0666));
  fs::permissions(Path("locked"), fs::perms(0555));
  fs::permissions(Path("black.txt"), fs::perms(0444));
  files_.Write("writable.txt", "old writable\r\n");

  const auto limit_file_size = [] { testing::LimitFileSize(4096); };
  const struct {
    const char* name;
    std::string target;
    std::function<void()> prepare;
    std::string_view lead;
    std::string reason;
  } cases[] = {
      {"missing folder", Path("no folder/black.txt"), [] {}, kCreateError,
       "No such file or directory"},
      {"target is a folder", Path("folder"), [] {}, kCreateError, "Is a directory"},
      {"read-only file", Path("black.txt"), BecomeUnprivileged, kCreateError,
       "Permission denied"},
      {"read-only folder", Path("locked/black.txt"), BecomeUnprivileged, kCreateError,
       "Permission denied"},
      {"file-size limit reached mid-write", Path("writable.txt"), limit_file_size, kWriteError,
       "File too large"},
      {"name too long", Path(std::string(256, 'n')), [] {}, kCreateError, "File name too long"},
  };
  // The White List, saved alongside, is neither replaced nor printed.
  for (const std::string& white : {Path("white.txt"), "-"s}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", White List to " + white);
      const auto before = Snapshot();
      const Outcome result = RunCheckInChild({"-e", "UTF-8", "-w", white, "-b", c.target,
                                              Path("site.txt"), Path("expected.txt")},
                                             c.prepare);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, std::string(c.lead) + c.target + "\". " + c.reason + "\n");
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(Snapshot(), before);
    }
  }
}

TEST_F(BadInputTest, UnwritableResultFailsBeforeTheListsAreRead) {
  // A site list that no one writes to: reading it would wait for ever (the
  // alarm ends the child then).
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  std::string long_name;
  for (int i = 0; i < 8; ++i) long_name += "отчёт_по_ссылкам_";
  long_name += "сайта.csv";
  // No temporary file is made before the save, yet a folder it could not be
  // made in fails at once.
  fs::create_directory(Path("locked"));
  fs::permissions(Path("locked"), fs::perms(0555));
  const struct {
    const char* option;
    std::string target;
    std::string reason;
  } cases[] = {
      {"-b", Path("no folder/black.txt"), "No such file or directory"},
      {"-r", Path(long_name), "File name too long"},  // more bytes than a name may have
      {"-b", Path("locked/black.txt"), "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto before = Snapshot();
    const Outcome result = RunCheckInChild(
        {"-w", Path("white.txt"), c.option, c.target, Path("fifo"), Path("expected.txt")}, [] {
          BecomeUnprivileged();
          ::alarm(20);
        });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, std::string(kCreateError) + c.target + "\". " + c.reason + "\n");
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(BadInputTest, BothResultsInOneFileAreRefusedBeforeAnyWork) {
  fs::create_hard_link(Path("white.txt"), Path("white-link.txt"));
  fs::create_symlink("white.txt", Path("white-symlink.txt"));
  const struct {
    std::string white, black;
  } cases[] = {
      {Path("white.txt"), Path("white.txt")},
      {Path("white.txt"), files_.path().string() + "/./white.txt"},
      {Path("white.txt"), Path("white-link.txt")},
      {Path("white-symlink.txt"), Path("white.txt")},
      {Path("new.txt"), files_.path().string() + "/../" +
                            files_.path().filename().string() + "/new.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.white + " and " + c.black);
    const auto before = Snapshot();
    const Outcome result = RunCheckHere(
        {"-w", c.white, "-b", c.black, Path("site.txt"), Path("expected.txt")});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tessarin-check: --white and --black name the same file '" +
                              c.white + "'\nTry 'tessarin-check --help' for more information.\n");
    EXPECT_EQ(Snapshot(), before);
  }
}

// Standard output is judged by what it is, not by its name: two results
// that would mix there are refused as "-w - -b -" is, before any work.
TEST_F(BadInputTest, TwoResultsOnStandardOutputAreRefusedHoweverNamed) {
  const std::string lists = "only one of --white and --black may write to standard output";
  const std::string all = "only one of --white, --black and --report may write to standard output";
  const struct {
    Args options;
    std::string message;  // empty: accepted
  } cases[] = {
      {{"-w", "-", "-b", "-"}, lists},
      {{"-w", "-", "-b", "/dev/stdout"}, lists},
      {{"-w", "/dev/stdout", "-r", "-"}, all},
      {{"-w", "/dev/stdout", "-b", "/dev/stdout"}, lists},
      {{"-w", "-", "-b", "/dev/fd/1"}, lists},
      {{"-w", "-", "-r", "/proc/self/fd/1"}, all},
      {{"-b", "/dev/fd/5", "-r", "-"}, all},       // 5>&1
      {{"-w", "-", "-b", "/dev/stderr"}, lists},   // 2>&1
      {{"-w", "/dev/fd/6", "-b", "/dev/fd/7"},
       "--white and --black name the same file '/dev/fd/6'"},
      {{"-w", "-", "-b", "/dev/fd/6"}, ""},  // another file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const auto before = Snapshot();
    Args args = c.options;
    args.insert(args.end(), {Path("site.txt"), Path("expected.txt")});
    // Standard output and standard error on one file, 5 a copy of them, 6
    // and 7 two descriptors of another file.
    const Outcome result = RunCheckInChild(args, [&] {
      // Opened above the descriptors they are copied to.
      const auto open_high = [](const std::string& path) {
        return ::fcntl(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), F_DUPFD, 10);
      };
      const int output = open_high(Path("out.txt"));
      const int other = open_high(Path("other.txt"));
      ::dup2(output, 1);
      ::dup2(output, 2);
      ::dup2(output, 5);
      ::dup2(other, 6);
      ::dup2(other, 7);
    });
    fs::remove(Path("out.txt"));
    if (c.message.empty()) {
      EXPECT_EQ(result.status, 1) << result.err;
      EXPECT_EQ(files_.Read("other.txt"), "http://b.example\r\n");
      fs::remove(Path("other.txt"));
      continue;
    }
    fs::remove(Path("other.txt"));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tessarin-check: " + c.message +
                              "\nTry 'tessarin-check --help' for more information.\n");
    EXPECT_EQ(Snapshot(), before);
  }
}

// Nothing mixes on the null device: a script that wants only the exit status
// sends every result there, by name or through standard output.
TEST_F(BadInputTest, ResultsMayAllGoToTheNullDevice) {
  const Args cases[] = {
      {"-w", "/dev/null", "-b", "/dev/null", "-r", "/dev/null"},
      {"-w", "-", "-b", "/dev/null", "-r", "/dev/stdout"},
  };
  for (const Args& options : cases) {
    SCOPED_TRACE(::testing::PrintToString(options));
    Args args = options;
    args.insert(args.end(), {Path("site.txt"), Path("expected.txt")});
    const Outcome result = RunCheckInChild(args, [] {
      const int null_device = ::open("/dev/null", O_WRONLY);
      ::dup2(null_device, 1);
    });
    EXPECT_EQ(result.status, 1) << result.err;
  }
}

// A result never replaces a list it was made from, however the two are
// named; a list read from standard input or a pipe is no file to compare.
TEST_F(BadInputTest, AResultNamingAListIsRefusedBeforeAnyWork) {
  fs::create_hard_link(Path("site.txt"), Path("site-link.txt"));
  fs::create_symlink("expected.txt", Path("expected-symlink.txt"));
  const std::string relative = files_.path().string() + "/./site.txt";
  const struct {
    Args options;
    std::string message;
  } cases[] = {
      {{"-r", Path("expected.txt")},
       "--report and the expected list name the same file '" + Path("expected.txt") + "'"},
      {{"-b", relative}, "--black and the site list name the same file '" + Path("site.txt") + "'"},
      {{"-w", Path("site-link.txt")},
       "--white and the site list name the same file '" + Path("site.txt") + "'"},
      {{"-w", Path("white.txt"), "-b", Path("expected-symlink.txt")},
       "--black and the expected list name the same file '" + Path("expected.txt") + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto before = Snapshot();
    Args args = c.options;
    args.insert(args.end(), {Path("site.txt"), Path("expected.txt")});
    const Outcome result = RunCheckHere(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tessarin-check: " + c.message +
                              "\nTry 'tessarin-check --help' for more information.\n");
    EXPECT_EQ(Snapshot(), before);
  }
  // Read through standard input, the site list is no file of this run's.
  const Outcome from_input =
      RunCheckHere({"-q", "-b", Path("site.txt"), "-", Path("expected.txt")}, "a.example\r\n");
  EXPECT_EQ(from_input.status, 1) << from_input.err;
  EXPECT_EQ(files_.Read("site.txt"), "http://b.example\r\n");
}

TEST_F(BadInputTest, PipesAndFifosAreReadToTheirEnd) {
  const std::string site = "http://a.example/\r\nx.test\r\n";
  // A named pipe whose writer comes later, and an unnamed one by its
  // descriptor, as <(sort site.txt) hands it over.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  std::thread named([&] { files_.Write("fifo", site); });
  const Outcome from_fifo =
      RunCheckHere({"-w", "-", Path("fifo"), Path("expected.txt")});
  named.join();
  EXPECT_EQ(from_fifo.status, 1) << from_fifo.err;
  EXPECT_EQ(from_fifo.out, "http://a.example\r\n");

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::thread unnamed([&] {
    EXPECT_EQ(::write(ends[1], site.data(), site.size()), static_cast<ssize_t>(site.size()));
    ::close(ends[1]);
  });
  const Outcome from_pipe =
      RunCheckHere({"-w", "-", "/dev/fd/" + std::to_string(ends[0]), Path("expected.txt")});
  unnamed.join();
  ::close(ends[0]);
  EXPECT_EQ(from_pipe.status, 1) << from_pipe.err;
  EXPECT_EQ(from_pipe.out, "http://a.example\r\n");
}

// AddressSanitizer reserves terabytes of address space for itself, so no
// address-space limit can stand in for a small memory there.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(BadInputTest, AListLargerThanMemoryExceedsCapacity) {
  {
    std::ofstream huge(Path("huge.txt"));
  }
  fs::resize_file(Path("huge.txt"), std::uintmax_t{1} << 30);  // sparse: costs no disk
  const auto before = Snapshot();
  const Outcome result = RunCheckInChild(
      {"-e", "UTF-8", "-b", Path("black.txt"), Path("huge.txt"), Path("expected.txt")},
      [] { testing::LimitAddressSpace(rlim_t{256} << 20); });
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "tessarin-check: The text of the file \"" + Path("huge.txt") +
                            "\" exceeds the memory available\n");
  EXPECT_EQ(Snapshot(), before);
}
#endif

}  // namespace
}  // namespace tessarin::cli
