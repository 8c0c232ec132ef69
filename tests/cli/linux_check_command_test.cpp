// tessarin-check where only Linux can set the scene: a locale set in a child
// process, a file-size limit, a non-blocking pipe written once the command
// waits for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "check_command.h"
#include "check_lists.h"
#include "descriptor_input.h"
#include "run_check_in_child.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "test_text.h"

namespace tessarin::cli {
namespace {

// A user on a Russian desktop whose locale is UTF-8, with a list made on
// Windows: the environment sets LANG (a locale installed here or not), and
// LC_MESSAGES to English, so that the notes read as in the other tests; the
// command runs in the list folder, given relative paths.
class RussianDesktopTest : public CheckCommandTest {
 protected:
  void SetUp() override {
    const std::string site = "http://пример.рф/страница\r\nhttps://b.example/\r\n";
    files_.Write("site.txt", site);
    files_.Write("site-1251.txt", testing::Encoded(site, "windows-1251"));
    files_.Write("site-marked.txt", "\xEF\xBB\xBF" + site);
    files_.Write("e.txt",
                 testing::Encoded("Пример.рф\r\nb.example\r\nНовости.рф\r\n", "windows-1251"));
  }

  // Runs the command with `args` and `input` on standard input, with
  // TESSARIN_ENCODING set to `encoding` unless that is nullptr.
  Outcome Run(const Args& args, const std::string& input = {},
              const char* encoding = nullptr) const {
    return testing::RunInChild([&] {
      ::unsetenv("LC_ALL");
      ::unsetenv("LC_CTYPE");
      ::setenv("LANG", "ru_RU.UTF-8", 1);
      ::setenv("LC_MESSAGES", "C.UTF-8", 1);
      encoding ? ::setenv(kEncodingVariable, encoding, 1) : ::unsetenv(kEncodingVariable);
      std::filesystem::current_path(files_.path());
      return RunCheckHere(args, input);
    });
  }
};

TEST_F(RussianDesktopTest, AListThatIsNotUtf8IsReadInTheLanguagesCodePage) {
  const Outcome result = Run({"-w", "white.txt", "-b", "black.txt", "site.txt", "e.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "tessarin-check: \"e.txt\" is not UTF-8; read as windows-1251\n"
                        "White List: 2\nBlack List: 1\n");
  // Saved in the locale's code page, UTF-8, as ever.
  EXPECT_EQ(files_.Read("black.txt"), "http://новости.рф\r\n");

  // The same lists as with the expected list's code page named (the site
  // list then needs its byte-order mark to stay UTF-8).
  const Outcome named = Run({"-e", "windows-1251", "-w", "white-1251.txt", "-b",
                             "black-1251.txt", "site-marked.txt", "e.txt"});
  EXPECT_EQ(named.err, "White List: 2\nBlack List: 1\n");
  for (const char* list : {"white", "black"}) {
    SCOPED_TRACE(list);
    LinkList fallen_back;
    LinkList reference;
    fallen_back.LoadFromFile(files_.Path(std::string(list) + ".txt"), CodePage("UTF-8"));
    reference.LoadFromFile(files_.Path(std::string(list) + "-1251.txt"), CodePage("windows-1251"));
    EXPECT_EQ(fallen_back, reference);
  }
}

TEST_F(RussianDesktopTest, EveryListThatFellBackIsNamedUnlessQuiet) {
  const std::string site_1251 = files_.Read("site-1251.txt");
  const Outcome both = Run({"-b", "-", "-", "e.txt"}, site_1251);
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.out, "http://новости.рф\r\n");
  EXPECT_EQ(both.err, "tessarin-check: \"-\" is not UTF-8; read as windows-1251\n"
                      "tessarin-check: \"e.txt\" is not UTF-8; read as windows-1251\n"
                      "White List: 2\nBlack List: 1\n");

  const Outcome quiet = Run({"-q", "-b", "-", "-", "e.txt"}, site_1251);
  EXPECT_EQ(quiet.out, both.out);
  EXPECT_EQ(quiet.err, "");
}

// A name cannot fake a line of the note or the counts after it.
TEST_F(RussianDesktopTest, TheNoteQuotesANameWithControlCharacters) {
  const std::string name = "e\nWhite List: 99\n.txt";
  files_.Write(name, files_.Read("e.txt"));
  const Outcome result = Run({"site.txt", name});
  EXPECT_EQ(result.err,
            "tessarin-check: 'e'$'\\n''White List: 99'$'\\n''.txt' is not UTF-8; read as "
            "windows-1251\nWhite List: 2\nBlack List: 1\n");
}

// The note says how each list was read: in the code page it fell back to,
// or as UTF-8 with the bytes that are not UTF-8 read as U+FFFD.
TEST_F(RussianDesktopTest, TheNoteSaysHowADamagedOrForeignListWasRead) {
  const std::string site = files_.Read("site.txt");
  const std::string expected = "Пример.рф\r\nb.example\r\nНовости.рф\r\n";
  const std::string counts = "White List: 2\nBlack List: 1\n";
  const struct {
    const char* name;
    std::string site;
    std::string expected;
    std::string notes;
  } cases[] = {
      {"KOI8-R", site, testing::Encoded(expected, "KOI8-R"),
       "tessarin-check: \"e.txt\" is not UTF-8; read as KOI8-R\n"},
      {"IBM866", site, testing::Encoded(expected, "IBM866"),
       "tessarin-check: \"e.txt\" is not UTF-8; read as IBM866\n"},
      {"one stray byte", site + "\xFF", expected,
       "tessarin-check: \"s.txt\": 1 byte is not UTF-8; read as U+FFFD\n"},
      {"stray and cut", "\x80" + site + "\xD0", expected,
       "tessarin-check: \"s.txt\": 2 bytes are not UTF-8; read as U+FFFD\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files_.Write("s.txt", c.site);
    files_.Write("e.txt", c.expected);
    const Outcome result = Run({"-b", "-", "s.txt", "e.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "http://новости.рф\r\n");
    EXPECT_EQ(result.err, c.notes + counts);
  }
}

// -e, else TESSARIN_ENCODING, names the code page; either turns the
// fallback off, and an unknown name is an error either way.
TEST_F(RussianDesktopTest, NamingTheCodePageTurnsTheFallbackOff) {
  // Read as UTF-8, every windows-1251 letter is a malformed byte: U+FFFD.
  const auto replaced = [](int letters) {
    std::string text;
    for (int i = 0; i < letters; ++i) text += "\xEF\xBF\xBD";
    return text;
  };
  const std::string black_utf8 = "http://" + replaced(6) + "." + replaced(2) + "\r\nhttp://" +
                                 replaced(7) + "." + replaced(2) + "\r\n";
  const std::string black_1251 =
      testing::Encoded("http://пример.рф\r\nhttp://новости.рф\r\n", "windows-1251");
  const std::string counts = "White List: 1\nBlack List: 2\n";
  const Outcome unknown_option = Run({"-e", "no-such", "-b", "-", "site.txt", "e.txt"});
  ASSERT_EQ(unknown_option.status, 2);
  const struct {
    const char* name;
    const char* variable;
    Args args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"-e UTF-8", nullptr, {"-e", "UTF-8"}, 1, black_utf8, counts},
      {"TESSARIN_ENCODING=UTF-8", "UTF-8", {}, 1, black_utf8, counts},
      {"-e wins", "no-such", {"-e", "UTF-8"}, 1, black_utf8, counts},
      // The site list, UTF-8, is misread too: nothing is found but b.example.
      {"TESSARIN_ENCODING=windows-1251", "windows-1251", {}, 1, black_1251, counts},
      {"unknown TESSARIN_ENCODING", "no-such", {}, 2, "", unknown_option.err},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Args args = c.args;
    args.insert(args.end(), {"-b", "-", "site.txt", "e.txt"});
    const Outcome result = Run(args, {}, c.variable);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(CheckCommandTest, FailedWriteLeavesTheOldFileIntact) {
  // Enough missing entries to outgrow a 4 KiB file-size limit.
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "host" + std::to_string(i) + ".example\r\n";
  files_.Write("expected.txt", expected);
  files_.Write("black.txt", "old\r\n");
  const Outcome result =
      RunCheckInChild({"-q", "-e", "UTF-8", "-b", Black(), Site(), Expected()},
                      [] { testing::LimitFileSize(4096); });
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(files_.Read("black.txt"), "old\r\n");
  EXPECT_EQ(files_.Names(), (std::vector<std::string>{"black.txt", "expected.txt", "site.txt"}));
}

// Whether thread `tid` of this process is in poll(2) now, as its entry in
// /proc says.
bool WaitsInPoll(pid_t tid) {
  std::ifstream entry("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  entry >> number;
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

TEST_F(CheckCommandTest, NonBlockingStandardInputWaitsForItsData) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
  // The data comes only once the command waits for it, however long the
  // machine takes to get it there.
  const pid_t reader = ::gettid();
  bool waited = false;
  std::thread writer([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(waited = WaitsInPoll(reader)) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(::write(ends[1], kSite.data(), kSite.size()), static_cast<ssize_t>(kSite.size()));
    ::close(ends[1]);
  });
  cmdline::DescriptorInput buffer(ends[0]);
  std::istream in(&buffer);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunCheck({"-q", "-e", "UTF-8", "-w", "-", "-", Expected()}, in, out, err), 1)
      << err.str();
  writer.join();
  ::close(ends[0]);
  EXPECT_TRUE(waited) << "the command never waited in poll(2)";
  EXPECT_EQ(out.str(), kWhite);
}

// A report too big for the file-size limit fails after the run; the lists
// stay as they were.
TEST_F(CheckCommandTest, ReportTooBigToSaveChangesNoList) {
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += "host" + std::to_string(i) + ".example\r\n";
  files_.Write("expected.txt", expected);
  files_.Write("white.txt", "old\r\n");
  files_.Write("report.csv", "old report\r\n");
  const Outcome too_big = RunCheckInChild(
      {"-q", "-e", "UTF-8", "-w", White(), "-r", files_.Path("report.csv"), Site(), Expected()},
      [] { testing::LimitFileSize(4096); });
  EXPECT_EQ(too_big.status, 2);
  EXPECT_EQ(files_.Read("white.txt"), "old\r\n");
  EXPECT_EQ(files_.Read("report.csv"), "old report\r\n");
  EXPECT_EQ(files_.Names(),
            (std::vector<std::string>{"expected.txt", "report.csv", "site.txt", "white.txt"}));
}

}  // namespace
}  // namespace tessarin::cli
