// End-to-end tests of tessarin-check, run in-process on small list files.
#include "check_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "descriptor_input.h"
#include "run_check.h"
#include "temp_folder.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "test_text.h"

namespace tessarin::cli {
namespace {

// The site links to a.example over http and to b.example over https; c.test
// is nowhere.
constexpr std::string_view kSite = "http://shop.a.example/x\r\nhttps://b.example/\r\n";
constexpr std::string_view kExpected = "A.example\r\nb.example\r\nc.test\r\n";
constexpr std::string_view kWhite = "http://a.example\r\nhttp://b.example\r\n";
constexpr std::string_view kBlack = "http://c.test\r\n";
constexpr std::string_view kCounts = "White List: 2\nBlack List: 1\n";

constexpr std::string_view kNoListFiles =
    "tessarin-check: Не выбраны файлы списков ссылок или неверно указаны пути!\n";

// `ascii` in UTF-16 little-endian, after its byte-order mark.
std::string Utf16LeWithMark(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

class CheckCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.Write("site.txt", kSite);
    files_.Write("expected.txt", kExpected);
  }

  [[nodiscard]] std::string Site() const { return files_.Path("site.txt"); }
  [[nodiscard]] std::string Expected() const { return files_.Path("expected.txt"); }
  [[nodiscard]] std::string White() const { return files_.Path("white.txt"); }
  [[nodiscard]] std::string Black() const { return files_.Path("black.txt"); }

  testing::TempFolder files_;
};

TEST_F(CheckCommandTest, SavesBothListsAndPrintsTheCounts) {
  const Outcome result =
      RunCheckHere({"-e", "UTF-8", "-w", White(), "-b", Black(), Site(), Expected()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(files_.Read("white.txt"), kWhite);
  EXPECT_EQ(files_.Read("black.txt"), kBlack);
  EXPECT_EQ(result.err, kCounts);
  EXPECT_EQ(result.out, "");
}

TEST_F(CheckCommandTest, ExitsZeroWhenEveryEntryIsFound) {
  // A blank expected line gives no result line and does not count as missing.
  files_.Write("site.txt", "a.example/x\r\nwww.b.example\r\n");
  files_.Write("expected.txt", "a.example\r\n\r\nB.example\r\n");
  const Outcome result =
      RunCheckHere({"-e", "UTF-8", "-w", White(), "-b", Black(), Site(), Expected()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(files_.Read("white.txt"), "http://a.example\r\nhttp://b.example\r\n");
  EXPECT_EQ(files_.Read("black.txt"), "");
  EXPECT_EQ(result.err, "White List: 2\nBlack List: 0\n");
}

TEST_F(CheckCommandTest, QuietPrintsNothing) {
  const Outcome result = RunCheckHere({"-q", "-e", "UTF-8", Site(), Expected()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
}

TEST_F(CheckCommandTest, ReadsEitherListFromStandardInput) {
  struct Case {
    const char* name;
    Args lists;
    std::string input;
  };
  const Case cases[] = {
      {"site from stdin", {"-", Expected()}, std::string(kSite)},
      // Standard input is decoded like a file: byte-order mark, lone LF.
      {"expected from stdin, UTF-16LE", {Site(), "-"},
       Utf16LeWithMark("A.example\nb.example\nc.test")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Args args = {"-e", "UTF-8", "-b", "-"};
    args.insert(args.end(), c.lists.begin(), c.lists.end());
    const Outcome result = RunCheckHere(args, c.input);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kBlack);
    EXPECT_EQ(result.err, kCounts);
  }
}

TEST_F(CheckCommandTest, EncodingAppliesToReadingAndSavingAndStdoutGetsTheFileBytes) {
  // "Пример.рф" in windows-1251, without a byte-order mark.
  files_.Write("expected.txt", "\xCF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4\r\n");
  const std::string black_1251 = "http://\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4\r\n";

  const Outcome to_file =
      RunCheckHere({"--encoding=cp1251", "-b", Black(), Site(), Expected()});
  EXPECT_EQ(to_file.status, 1);
  EXPECT_EQ(files_.Read("black.txt"), black_1251);

  const Outcome to_stdout = RunCheckHere({"-e", "windows-1251", "-b", "-", Site(), Expected()});
  EXPECT_EQ(to_stdout.status, 1);
  EXPECT_EQ(to_stdout.out, black_1251);

  const Outcome in_utf8 = RunCheckHere({"-e", "UTF-8", "-b", "-", Site(), Expected()});
  EXPECT_NE(in_utf8.out, black_1251);
}

// A user on a Russian desktop whose locale is UTF-8, with a list made on
// Windows: the environment sets LANG only (a locale installed here or not),
// and the command runs in the list folder, given relative paths.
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

TEST_F(CheckCommandTest, RefusesMissingOrEqualPaths) {
  const Args cases[] = {
      {}, {Site()}, {"", Expected()}, {Site(), ""}, {Site(), Site()}, {"-", "-"},
  };
  for (const Args& lists : cases) {
    SCOPED_TRACE(::testing::PrintToString(lists));
    Args args = {"-e", "UTF-8", "-w", White()};
    args.insert(args.end(), lists.begin(), lists.end());
    const Outcome result = RunCheckHere(args, std::string(kSite));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, kNoListFiles);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(files_.Exists("white.txt"));
  }
}

TEST_F(CheckCommandTest, InputErrorsNameTheFileAndWriteNothing) {
  std::filesystem::create_directory(files_.path() / "folder");
  files_.Write("white.txt", "old\r\n");
  const struct {
    std::string site;
    std::string expected;
    std::string failing;
  } cases[] = {
      {files_.Path("missing.txt"), Expected(), files_.Path("missing.txt")},
      {Site(), files_.Path("missing.txt"), files_.Path("missing.txt")},
      {Site(), files_.Path("folder"), files_.Path("folder")},
      {"-", files_.Path("folder"), files_.Path("folder")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site + " " + c.expected);
    const Outcome result =
        RunCheckHere({"-e", "UTF-8", "-w", White(), "-b", "-", c.site, c.expected},
                     std::string(kSite));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind("tessarin-check: Не удаётся открыть файл \"" + c.failing + "\". ", 0),
              0u)
        << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line";
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(files_.Read("white.txt"), "old\r\n");
  }
}

TEST_F(CheckCommandTest, UnknownEncodingIsAnError) {
  const Outcome result =
      RunCheckHere({"-e", "no-such-code-page", "-w", White(), Site(), Expected()});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err.rfind("tessarin-check: ", 0), 0u);
  EXPECT_NE(result.err.find("no-such-code-page"), std::string::npos) << result.err;
  EXPECT_FALSE(files_.Exists("white.txt"));
}

TEST_F(CheckCommandTest, UncreatableOutputIsAnError) {
  const std::string target = files_.Path("no-folder/white.txt");
  const Outcome result = RunCheckHere({"-e", "UTF-8", "-w", target, Site(), Expected()});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err.rfind("tessarin-check: Не удаётся создать файл \"" + target + "\". ", 0),
            0u)
      << result.err;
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

TEST_F(CheckCommandTest, FailedStandardOutputIsAnError) {
  std::istringstream in;
  std::ostream broken(nullptr);
  std::ostringstream err;
  EXPECT_EQ(RunCheck({"-e", "UTF-8", "-b", "-", Site(), Expected()}, in, broken, err), 2);
  EXPECT_EQ(err.str().rfind("tessarin-check: error writing standard output", 0), 0u) << err.str();
}

TEST_F(CheckCommandTest, NonBlockingStandardInputWaitsForItsData) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(::write(ends[1], kSite.data(), kSite.size()), static_cast<ssize_t>(kSite.size()));
    ::close(ends[1]);
  });
  DescriptorInput buffer(ends[0]);
  std::istream in(&buffer);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunCheck({"-q", "-e", "UTF-8", "-w", "-", "-", Expected()}, in, out, err), 1)
      << err.str();
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(out.str(), kWhite);
}

TEST_F(CheckCommandTest, AcceptsTheUsualOptionForms) {
  const std::string white = White();
  const Args cases[] = {
      {"-w", white, Site(), Expected()},
      {"-w" + white, Site(), Expected()},
      {"--white", white, Site(), Expected()},
      {"--white=" + white, Site(), Expected()},
      {"--wh=" + white, Site(), Expected()},
      {Site(), Expected(), "-w", white},
      {Site(), "-qw", white, Expected()},
      {"-w", white, "--", Site(), Expected()},
      {"-j", "1", "-w", white, Site(), Expected()},
      {"-j3", "-w", white, Site(), Expected()},
      {"--threads=8", "-w", white, Site(), Expected()},
  };
  for (const Args& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    std::filesystem::remove(white);
    Args with_encoding = args;
    with_encoding.insert(with_encoding.begin(), "-eUTF-8");
    const Outcome result = RunCheckHere(with_encoding);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(files_.Read("white.txt"), kWhite);
  }
}

TEST_F(CheckCommandTest, DoubleDashLetsAListNameBeginWithADash) {
  files_.Write("-site.txt", kSite);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(files_.path());
  const Outcome result =
      RunCheckHere({"-e", "UTF-8", "-b", "-", "--", "-site.txt", "expected.txt"});
  std::filesystem::current_path(before);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, kBlack);
}

TEST_F(CheckCommandTest, BadCommandLinesAreUsageErrors) {
  const struct {
    Args args;
    std::string message;
  } cases[] = {
      {{"--nope", Site(), Expected()}, "unrecognized option '--nope'"},
      {{"-x", Site(), Expected()}, "invalid option -- 'x'"},
      {{Site(), Expected(), "-w"}, "option requires an argument -- 'w'"},
      {{Site(), Expected(), "--black"}, "option '--black' requires an argument"},
      {{"--quiet=yes", Site(), Expected()}, "option '--quiet' doesn't allow an argument"},
      {{Site(), Expected(), "third.txt"}, "extra operand 'third.txt'"},
      {{"-w", "-", "-b", "-", Site(), Expected()},
       "only one of --white and --black may write to standard output"},
      {{"-j", "0", Site(), Expected()}, "invalid number of threads '0' (valid: 1 to 1024)"},
      {{"--threads=1025", Site(), Expected()},
       "invalid number of threads '1025' (valid: 1 to 1024)"},
      {{"-j", "-2", Site(), Expected()}, "invalid number of threads '-2' (valid: 1 to 1024)"},
      {{"-j2x", Site(), Expected()}, "invalid number of threads '2x' (valid: 1 to 1024)"},
      {{"--threads=", Site(), Expected()}, "invalid number of threads '' (valid: 1 to 1024)"},
      {{Site(), Expected(), "-j"}, "option requires an argument -- 'j'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome result = RunCheckHere(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tessarin-check: " + c.message +
                              "\nTry 'tessarin-check --help' for more information.\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(CheckCommandTest, HelpDescribesUsageAndExitStatuses) {
  for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--he"}, Args{"-h", "x", "x"}}) {
    SCOPED_TRACE(args[0]);
    const Outcome result = RunCheckHere(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("Usage: tessarin-check [OPTIONS] SITE_LIST EXPECTED_LIST\n", 0), 0u);
    EXPECT_NE(result.out.find("Exit status:"), std::string::npos);
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(CheckCommandTest, VersionIsOneLine) {
  const Outcome result = RunCheckHere({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "tessarin-check (Tessarin) 1.0.0.2\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(CheckCommandTest, ProgressBarIsDrawnOnlyWhenAskedAndClearedBeforeTheCounts) {
  ProgressSettings terminal;
  terminal.enabled = true;
  terminal.delay = std::chrono::milliseconds(0);
  terminal.interval = std::chrono::milliseconds(0);

  const Outcome shown = RunCheckHere({"-e", "UTF-8", Site(), Expected()}, {}, terminal);
  EXPECT_EQ(shown.status, 1);
  // The last drawing is the full bar (every step counted), then blanks.
  const std::size_t counts = shown.err.rfind(kCounts);
  ASSERT_NE(counts, std::string::npos) << shown.err;
  EXPECT_EQ(counts + kCounts.size(), shown.err.size());
  const std::string drawing = shown.err.substr(0, counts);
  const std::size_t last_bar = drawing.rfind("\r[");
  ASSERT_NE(last_bar, std::string::npos) << drawing;
  const std::size_t full = drawing.find("] 100% ", last_bar);
  ASSERT_NE(full, std::string::npos) << drawing;
  const std::size_t end = full + 8;  // after the turning mark
  std::string blanks = "\r";
  blanks.append(end - (last_bar + 1), ' ');
  blanks += '\r';
  EXPECT_EQ(drawing.substr(end), blanks);

  const Outcome quiet = RunCheckHere({"-q", "-e", "UTF-8", Site(), Expected()}, {}, terminal);
  EXPECT_EQ(quiet.err, "");

  ProgressSettings slow = terminal;
  slow.delay = std::chrono::hours(1);
  EXPECT_EQ(RunCheckHere({"-e", "UTF-8", Site(), Expected()}, {}, slow).err, kCounts);
}

}  // namespace
}  // namespace tessarin::cli
