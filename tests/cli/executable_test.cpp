// Runs the built tessarin-check as a process, on the example lists: checks
// what only the real program does (its streams, its exit status) and that the
// examples give the result they are meant to show.
#include <gtest/gtest.h>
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

}  // namespace
}  // namespace tessarin::cli
