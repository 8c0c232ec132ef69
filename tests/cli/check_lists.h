// The lists that the tests of tessarin-check run on, in a folder of their
// own, and the results these give.
#ifndef TESSARIN_TESTS_CLI_CHECK_LISTS_H_
#define TESSARIN_TESTS_CLI_CHECK_LISTS_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "temp_folder.h"

namespace tessarin::cli {

// The site links to a.example over http and to b.example over https; c.test
// is nowhere.
inline constexpr std::string_view kSite = "http://shop.a.example/x\r\nhttps://b.example/\r\n";
inline constexpr std::string_view kExpected = "A.example\r\nb.example\r\nc.test\r\n";
inline constexpr std::string_view kWhite = "http://a.example\r\nhttp://b.example\r\n";
inline constexpr std::string_view kBlack = "http://c.test\r\n";
inline constexpr std::string_view kCounts = "White List: 2\nBlack List: 1\n";

inline constexpr std::string_view kNoListFiles =
    "tessarin-check: No link list files chosen, or their paths are wrong!\n";

// `ascii` in UTF-16 little-endian, after its byte-order mark.
inline std::string Utf16LeWithMark(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

class CheckCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.Write("site.txt", kSite);
    files_.Write("expected.txt", kExpected);
  }

  [[nodiscard]] std::string Site() const { return files_.Path("site.txt"); }
  [[nodiscard]] std::string Expected() const { return files_.Path("expected.txt"); }
  [[nodiscard]] std::string White() const { return files_.Path("white.txt"); }
  [[nodiscard]] std::string Black() const { return files_.Path("black.txt"); }

  testing::TempFolder files_;
};

}  // namespace tessarin::cli

#endif  // TESSARIN_TESTS_CLI_CHECK_LISTS_H_
