// What both fetchers refuse in an answer's head before they read its body:
// headers beyond a bound, and Content-Length headers that disagree (RFC 9112
// section 6.3: such an answer has no length one can trust). The words are
// the fetchers' own, for Response::error.
#ifndef TESSARIN_WEB_INTERNAL_ANSWER_FRAMING_H_
#define TESSARIN_WEB_INTERNAL_ANSWER_FRAMING_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin::web::internal {

// The most bytes that the head of an answer may take: its status line and
// header lines with their line ends, those of interim (1xx) answers before
// it included.
inline constexpr std::size_t kMaxHeaderBytes = std::size_t{256} << 10;

// Returns the words for an answer whose head passes kMaxHeaderBytes.
[[nodiscard]] std::string HeadersTooLargeError();

// Returns why the Content-Length headers of an answer, `values` as sent
// (each may be a comma-separated list), give it no one length: "" when there
// are none, or when all are the same number (repeated values are one).
[[nodiscard]] std::string ContentLengthError(const std::vector<std::string>& values);

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_INTERNAL_ANSWER_FRAMING_H_
