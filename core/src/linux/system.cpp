#include "system.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "tessarin/messages.h"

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

std::string SystemErrorText(SystemError error) {
  if (error.numbering == SystemError::Numbering::kWindows) {
    return "Windows error " + std::to_string(error.code);
  }
  return std::generic_category().message(static_cast<int>(error.code));
}

}  // namespace tessarin::internal

namespace tessarin {

Language UserLanguage() {
  // The order in which POSIX lets these name the messages' locale. Only the
  // names count, so that a Russian locale that is not installed still
  // makes the texts Russian.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      return IsRussianLocale(value) ? Language::kRussian : Language::kEnglish;
    }
  }
  return Language::kEnglish;
}

}  // namespace tessarin
