// Shows a web::FetchFailure by its name in the tests' messages.
#ifndef TESSARIN_TESTS_SUPPORT_FETCH_FAILURE_PRINT_H_
#define TESSARIN_TESTS_SUPPORT_FETCH_FAILURE_PRINT_H_

#include <iterator>
#include <ostream>

#include "tessarin/web/fetch.h"

namespace tessarin::web {

// Found by GoogleTest through the argument's namespace.
inline void PrintTo(FetchFailure failure, std::ostream* out) {
  constexpr const char* kNames[] = {"kNone",        "kNoConnection",    "kNoSuchHost",
                                    "kTimeout",     "kCertificate",     "kHeadersTooLarge",
                                    "kBadAnswer",   "kOther"};
  const auto index = static_cast<unsigned>(failure);
  *out << (index < std::size(kNames) ? kNames[index] : "FetchFailure(?)");
}

}  // namespace tessarin::web

#endif  // TESSARIN_TESTS_SUPPORT_FETCH_FAILURE_PRINT_H_
