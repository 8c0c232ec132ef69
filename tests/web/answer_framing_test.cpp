#include "answer_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessarin::web::internal {
namespace {

TEST(AnswerFramingTest, ContentLengthsMustSayOneLength) {
  const struct {
    std::vector<std::string> values;
    std::string error;
  } kCases[] = {
      {{}, ""},
      {{"10"}, ""},
      {{"10", "10"}, ""},
      {{"10, 10", "10"}, ""},
      {{"010", " 10\t"}, ""},  // the same number
      {{"0", "000"}, ""},
      {{"3", "10"}, "the answer's Content-Length headers disagree: 3 and 10"},
      {{"10, 3"}, "the answer's Content-Length headers disagree: 10 and 3"},
      {{""}, "the answer's Content-Length is not a length"},
      {{"10,"}, "the answer's Content-Length is not a length"},
      {{"-1"}, "the answer's Content-Length is not a length"},
      {{"1e3"}, "the answer's Content-Length is not a length"},
      {{"\x1b[2J"}, "the answer's Content-Length is not a length"},  // never shown
      {{"999999999999999999"}, ""},
      {{"9999999999999999999"}, "the answer's Content-Length is not a length"},  // past 63 bits
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    EXPECT_EQ(ContentLengthError(c.values), c.error);
  }
}

}  // namespace
}  // namespace tessarin::web::internal
