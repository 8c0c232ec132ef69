// End-to-end tests of tessarin-check, run in-process on small list files.
#include "check_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "check_lists.h"
#include "run_check.h"

namespace tessarin::cli {
namespace {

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
    EXPECT_EQ(result.err.rfind("tessarin-check: Cannot open file \"" + c.failing + "\". ", 0),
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
  EXPECT_EQ(result.err.rfind("tessarin-check: Cannot create file \"" + target + "\". ", 0),
            0u)
      << result.err;
}

TEST_F(CheckCommandTest, FailedStandardOutputIsAnError) {
  std::istringstream in;
  std::ostream broken(nullptr);
  std::ostringstream err;
  EXPECT_EQ(RunCheck({"-e", "UTF-8", "-b", "-", Site(), Expected()}, in, broken, err), 2);
  EXPECT_EQ(err.str().rfind("tessarin-check: error writing standard output", 0), 0u) << err.str();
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

TEST_F(CheckCommandTest, HelpLinesFitEightyColumns) {
  const Outcome result = RunCheckHere({"--help"});
  std::istringstream lines(result.out);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    std::size_t columns = 0;  // characters: UTF-8 bytes but continuation bytes
    for (const char byte : line) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << "line " << number << ": " << line;
  }
  EXPECT_GT(number, 20);
}

// However the two are named, a result never replaces a list it is made from.
TEST_F(CheckCommandTest, AResultNamingAListIsRefused) {
  const std::filesystem::path relative = files_.path() / "." / "site.txt";
  const struct {
    Args options;
    std::string message;
  } cases[] = {
      {{"-r", Expected()},
       "--report and the expected list name the same file '" + Expected() + "'"},
      {{"-w", White(), "-b", relative.string()},
       "--black and the site list name the same file '" + Site() + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Args args = c.options;
    args.insert(args.begin(), {"-e", "UTF-8"});
    args.insert(args.end(), {Site(), Expected()});
    const Outcome result = RunCheckHere(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tessarin-check: " + c.message +
                              "\nTry 'tessarin-check --help' for more information.\n");
    EXPECT_EQ(files_.Read("site.txt"), kSite);
    EXPECT_EQ(files_.Read("expected.txt"), kExpected);
    EXPECT_FALSE(files_.Exists("white.txt"));
  }
}

TEST_F(CheckCommandTest, VersionIsOneLine) {
  const Outcome result = RunCheckHere({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "tessarin-check (Tessarin) 1.0.0.2\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(CheckCommandTest, ProgressBarIsDrawnOnlyWhenAskedAndClearedBeforeTheCounts) {
  cmdline::ProgressSettings terminal;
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

  cmdline::ProgressSettings slow = terminal;
  slow.delay = std::chrono::hours(1);
  EXPECT_EQ(RunCheckHere({"-e", "UTF-8", Site(), Expected()}, {}, slow).err, kCounts);
}

}  // namespace
}  // namespace tessarin::cli
