// What the core asks of the operating system besides files and text: the
// cores it may use, the system's text for an error code and the user's
// language (UserLanguage, declared in tessarin/messages.h).
#ifndef TESSARIN_CORE_INTERNAL_SYSTEM_H_
#define TESSARIN_CORE_INTERNAL_SYSTEM_H_

#include <string>

#include "tessarin/errors.h"

namespace tessarin::internal {

// Returns the number of cores this process may run on (at least 1).
[[nodiscard]] unsigned CoresAvailable();

// Returns the system's text for `error`, in UTF-8.
[[nodiscard]] std::string SystemErrorText(SystemError error);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_INTERNAL_SYSTEM_H_
