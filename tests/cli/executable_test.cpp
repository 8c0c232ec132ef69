// Runs the built tessarin-check as a process, on the example lists: checks
// what only the real program does (its streams, its exit status) and that the
// examples give the result they are meant to show.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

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

}  // namespace
}  // namespace tessarin::cli
