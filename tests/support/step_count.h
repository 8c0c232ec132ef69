// StepCount: a run's progress, counted: the steps it planned at its start
// and the steps it took.
#ifndef TESSARIN_TESTS_SUPPORT_STEP_COUNT_H_
#define TESSARIN_TESTS_SUPPORT_STEP_COUNT_H_

#include <cstdint>

#include "tessarin/process.h"

namespace tessarin::testing {

class StepCount : public RunProgress {
 public:
  void Start(std::uint64_t steps) override { planned = steps; }
  void Step() override { ++taken; }
  std::uint64_t planned = 0, taken = 0;
};

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_SUPPORT_STEP_COUNT_H_
