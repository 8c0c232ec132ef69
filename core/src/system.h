// What the core asks of the operating system besides files and text: the
// cores it may use and the system's text for an error code.
#ifndef TESSARIN_CORE_SRC_SYSTEM_H_
#define TESSARIN_CORE_SRC_SYSTEM_H_

#include <string>

namespace tessarin::internal {

// Returns the number of cores this process may run on (at least 1).
[[nodiscard]] unsigned CoresAvailable();

// Returns the system's text for the error code `code` (errno on Linux, a
// system error code on Windows), in UTF-8.
[[nodiscard]] std::string SystemErrorText(int code);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_SYSTEM_H_
