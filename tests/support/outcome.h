// Outcome: what a run of a command gave, whether it ran in this process, in
// a child process or as a program of its own.
#ifndef TESSARIN_TESTS_SUPPORT_OUTCOME_H_
#define TESSARIN_TESTS_SUPPORT_OUTCOME_H_

#include <string>

namespace tessarin::testing {

struct Outcome {
  int status = -1;  // the exit status; -1 where the run could not be started
  std::string out;  // standard output
  std::string err;  // standard error
};

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_SUPPORT_OUTCOME_H_
