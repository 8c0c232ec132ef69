// Runs the built tessarin-check as a process, on the example lists: checks
// what only the real program does (its streams, its exit status) and that the
// examples give the result they are meant to show.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "outcome.h"
#include "temp_folder.h"

namespace tessarin::cli {
namespace {

using testing::Outcome;

// Runs `command` under the shell and returns its exit status and standard
// output (its standard error goes where the command sends it).
Outcome RunShell(const std::string& command) {
  Outcome result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "popen failed: " << command;
    return result;
  }
  char chunk[4096];
  std::size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.out.append(chunk, got);
  const int wait_status = pclose(pipe);
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  return result;
}

TEST(ExecutableTest, ChecksTheExamplesFromStandardInputToStandardOutput) {
  testing::TempFolder files;
  const std::string examples = TESSARIN_EXAMPLES_DIR;
  const Outcome run = RunShell(std::string("'") + TESSARIN_CHECK_EXECUTABLE +
                               "' -e UTF-8 -b - - '" + examples + "/expected.txt' < '" +
                               examples + "/site.txt' 2> '" + files.Path("err") + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "http://c.test\r\n");
  // Not a terminal: the counts only, no progress bar.
  EXPECT_EQ(files.Read("err"), "White List: 2\nBlack List: 1\n");
}

// Quotes `text` for the shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class ShellTest : public ::testing::Test {
 protected:
  // The command line that checks the examples, `options` first.
  [[nodiscard]] std::string Check(const std::string& options) const {
    const std::string examples = TESSARIN_EXAMPLES_DIR;
    return Quoted(TESSARIN_CHECK_EXECUTABLE) + " -q -e UTF-8 " + options + " " +
           Quoted(examples + "/site.txt") + " " + Quoted(examples + "/expected.txt");
  }

  testing::TempFolder files_;
};

TEST_F(ShellTest, DescriptorPathsAreWrittenThroughLikeRedirects) {
  const std::string white = "http://a.example\r\nhttp://b.example\r\n";
  files_.Write("log.txt", "HEADER\n");
  EXPECT_EQ(RunShell(Check("-w /dev/stdout") + " >> " + Quoted(files_.Path("log.txt"))).status, 1);
  EXPECT_EQ(files_.Read("log.txt"), "HEADER\n" + white);

  const Outcome piped = RunShell(Check("-w /dev/stdout") + " | cat");
  EXPECT_EQ(piped.out, white);

  const Outcome on_descriptor =
      RunShell("exec 5> " + Quoted(files_.Path("gone.txt")) + "; rm " +
               Quoted(files_.Path("gone.txt")) + "; " + Check("-w /dev/fd/5"));
  EXPECT_EQ(on_descriptor.status, 1);
  EXPECT_EQ(files_.Names(), std::vector<std::string>{"log.txt"});  // none named after gone.txt
}

TEST_F(ShellTest, ReadErrorsOnStandardInputAreErrors) {
  const std::string examples = TESSARIN_EXAMPLES_DIR;
  const std::string command = Quoted(TESSARIN_CHECK_EXECUTABLE) + " -q -e UTF-8 -w - " +
                              Quoted(examples + "/site.txt") + " - 2> " +
                              Quoted(files_.Path("err"));
  const struct {
    const char* redirect;
    const char* reason;
  } cases[] = {
      {" < /", "Is a directory"},
      {" <&-", "Bad file descriptor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirect);
    const Outcome run = RunShell(command + c.redirect);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(files_.Read("err"),
              std::string("tessarin-check: error reading standard input: ") + c.reason + "\n");
  }
}

TEST_F(ShellTest, ProcessSubstitutionAndStandardInputByNameAreRead) {
  const std::string examples = TESSARIN_EXAMPLES_DIR;
  const std::string site = Quoted(examples + "/site.txt");
  const std::string expected = Quoted(examples + "/expected.txt");
  const std::string check = Quoted(TESSARIN_CHECK_EXECUTABLE) + " -q -e UTF-8 -b - ";
  EXPECT_EQ(RunShell("bash -c " + Quoted(check + "<(sort " + site + ") " + expected)).out,
            "http://c.test\r\n");
  EXPECT_EQ(RunShell("cat " + site + " | " + check + "/dev/stdin " + expected).out,
            "http://c.test\r\n");
}

// Results that go to streams are written before any file is replaced: a
// stream that fails (a full disk, a closed pipe) leaves every file as it
// was, and a closed standard output is refused before the lists are read.
TEST_F(ShellTest, AFailingStreamLeavesEveryFileAsItWas) {
  const std::string examples = TESSARIN_EXAMPLES_DIR;
  const std::string site = Quoted(examples + "/site.txt");
  const std::string files =
      " -b " + Quoted(files_.Path("b.txt")) + " -r " + Quoted(files_.Path("r.csv")) + " ";
  // A site list that no one writes to: reading it would wait until the
  // timeout.
  const std::string fifo = files_.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // A pipe whose reader is gone: opened for reading and writing, then for
  // writing, then the first descriptor closed.
  const std::string broken = files_.Path("broken");
  ASSERT_EQ(::mkfifo(broken.c_str(), 0644), 0);
  const std::string no_reader = "exec 3<>" + Quoted(broken) + " 4>" + Quoted(broken) + " 3<&-; ";
  const std::string full = "No space left on device";
  const struct {
    const char* name;
    std::string before;   // shell commands before the check
    std::string options;  // the results and the site list
    std::string redirect;
    std::string status;
    std::string err;
  } cases[] = {
      {"-w - to a full disk", "", "-w -" + files + site, " >/dev/full", "2",
       "tessarin-check: error writing standard output: " + full + "\n"},
      {"-r - to a full disk", "", "-r - -b " + Quoted(files_.Path("b.txt")) + " " + site,
       " >/dev/full", "2", "tessarin-check: error writing standard output: " + full + "\n"},
      {"-w /dev/full", "", "-w /dev/full" + files + site, "", "2",
       "tessarin-check: Error writing file \"/dev/full\". " + full + "\n"},
      {"-w - closed", "", "-w -" + files + Quoted(fifo), " >&-", "2",
       "tessarin-check: error writing standard output: Bad file descriptor\n"},
      {"-w - into a broken pipe", no_reader, "-w -" + files + site, " >&4", "141", ""},
      {"--help closed", "", "--help", " >&-", "2",
       "tessarin-check: error writing standard output: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files_.Write("b.txt", "old black\r\n");
    files_.Write("r.csv", "old report\r\n");
    const std::string command = Quoted(TESSARIN_CHECK_EXECUTABLE) + " -q -e UTF-8 " + c.options +
                                " " + Quoted(examples + "/expected.txt");
    RunShell(c.before + "timeout 20 " + command + c.redirect + " 2> " +
             Quoted(files_.Path("err")) + "; echo $? > " + Quoted(files_.Path("status")));
    EXPECT_EQ(files_.Read("status"), c.status + "\n");
    EXPECT_EQ(files_.Read("err"), c.err);
    EXPECT_EQ(files_.Read("b.txt"), "old black\r\n");
    EXPECT_EQ(files_.Read("r.csv"), "old report\r\n");
    EXPECT_EQ(files_.Names(),
              (std::vector<std::string>{"b.txt", "broken", "err", "fifo", "r.csv", "status"}));
  }
}

}  // namespace
}  // namespace tessarin::cli
