#include "answer_framing.h"

#include "tessarin/ascii.h"

namespace tessarin::web::internal {
namespace {

// The most digits of a length, leading zeros aside: more would not fit in
// 63 bits.
constexpr std::size_t kMostDigits = 18;

// Returns the length that `text` is, its ASCII digits without leading zeros
// ("0" for zero), or "" when it is none.
std::string_view LengthOf(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return {};
  const std::size_t first = text.find_first_not_of('0');
  const std::string_view digits =
      first == std::string_view::npos ? text.substr(text.size() - 1) : text.substr(first);
  return digits.size() <= kMostDigits ? digits : std::string_view();
}

}  // namespace

std::string HeadersTooLargeError() {
  return "the answer's headers are larger than " + std::to_string(kMaxHeaderBytes >> 10) + " KB";
}

std::string ContentLengthError(const std::vector<std::string>& values) {
  std::string_view length;
  for (const std::string& value : values) {
    std::string_view rest = value;
    while (true) {
      const std::size_t comma = rest.find(',');
      // The server's bytes are never shown but as the digits of a length.
      const std::string_view item = LengthOf(TrimAscii(rest.substr(0, comma), " \t"));
      if (item.empty()) return "the answer's Content-Length is not a length";
      if (length.empty()) length = item;
      if (item != length) {
        return "the answer's Content-Length headers disagree: " + std::string(length) + " and " +
               std::string(item);
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return {};
}

}  // namespace tessarin::web::internal
