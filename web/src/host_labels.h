// The labels of a host name, in any of the forms the web rules keep text in.
#ifndef TESSARIN_WEB_SRC_HOST_LABELS_H_
#define TESSARIN_WEB_SRC_HOST_LABELS_H_

#include <cstddef>
#include <string_view>
#include <vector>

namespace tessarin::internal {

// Returns the parts of `text` between its dots ("a..b." gives "a", "", "b",
// ""): always one more than the dots.
template <class Char>
[[nodiscard]] std::vector<std::basic_string_view<Char>> SplitOnDots(
    std::basic_string_view<Char> text) {
  std::vector<std::basic_string_view<Char>> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = text.find(Char('.'), start);
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::basic_string_view<Char>::npos) return parts;
    start = dot + 1;
  }
}

// Returns whether `host`, a Url's, is an IP address: a Url writes IPv4 in
// dotted decimal and IPv6 in brackets, and no domain of its is all digits.
[[nodiscard]] inline bool IsIpAddress(std::string_view host) {
  return host.starts_with('[') || host.find_first_not_of("0123456789.") == std::string_view::npos;
}

}  // namespace tessarin::internal

#endif  // TESSARIN_WEB_SRC_HOST_LABELS_H_
