#include "system.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace tessarin::internal {

unsigned CoresAvailable() {
  // The cores this process may run on (taskset, a container's cpuset), which
  // may be fewer than the machine has.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

std::string SystemErrorText(int code) { return std::generic_category().message(code); }

}  // namespace tessarin::internal
