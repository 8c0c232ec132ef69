// Runs of tessarin-check in a child process of its own (Linux), where a
// test may give up root or lower a limit without reaching the tests after it.
#ifndef TESSARIN_TESTS_CLI_RUN_CHECK_IN_CHILD_H_
#define TESSARIN_TESTS_CLI_RUN_CHECK_IN_CHILD_H_

#include <functional>

#include "child_process.h"
#include "run_check.h"

namespace tessarin::cli {

// Runs the command with `args` in a child process, after `prepare` (which
// may give up root or lower a limit there).
inline Outcome RunCheckInChild(const Args& args, const std::function<void()>& prepare) {
  return testing::RunInChild([&] {
    prepare();
    return RunCheckHere(args);
  });
}

}  // namespace tessarin::cli

#endif  // TESSARIN_TESTS_CLI_RUN_CHECK_IN_CHILD_H_
