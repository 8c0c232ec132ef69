// Runs of tessarin-check in the test process, on string streams.
#ifndef TESSARIN_TESTS_CLI_RUN_CHECK_H_
#define TESSARIN_TESTS_CLI_RUN_CHECK_H_

#include <sstream>
#include <string>
#include <vector>

#include "check_command.h"
#include "outcome.h"

namespace tessarin::cli {

using Args = std::vector<std::string>;
using testing::Outcome;

// Runs the command with `args`, `input` as its standard input.
inline Outcome RunCheckHere(const Args& args, const std::string& input = {},
                            const cmdline::ProgressSettings& progress = {}) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunCheck(args, in, out, err, progress);
  return {status, out.str(), err.str()};
}

}  // namespace tessarin::cli

#endif  // TESSARIN_TESTS_CLI_RUN_CHECK_H_
