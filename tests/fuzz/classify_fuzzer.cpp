// ClassifyLinks against the nested scan on small lists: the White List, the
// Black List and the number of steps must agree exactly.
//
// Input: the site text, a 0xFF byte, the expected text. A byte below 0xF0 is
// one unit from a four-letter alphabet with the line breaks, so that entries
// often contain one another; 0xF0 to 0xFE stand for a run of about 4096 units,
// to cross the cap on reading a line (the first three in each list; later ones
// are letters); after the second 0xFF come two-byte
// units of any value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "nested_scan.h"
#include "tessarin/classify.h"
#include "tessarin/link_list.h"

namespace tessarin::fuzz {
namespace {

constexpr std::u16string_view kAlphabet = u"abc.\r\n\r\n";

// A few long lines show the cap; more would only slow the nested scan down.
constexpr int kMaxLongRuns = 3;

std::u16string TakeText(FuzzInput& input) {
  std::u16string text;
  int long_runs = 0;
  while (!input.empty()) {
    const std::uint8_t byte = input.Byte();
    if (byte == 0xFF) break;
    if (byte >= 0xF0 && long_runs++ < kMaxLongRuns) {
      text.append(LinkList::kMaxLineRead - 8 + (byte - 0xF0), u'a');
      text += u"bc";
    } else {
      text += kAlphabet[byte % kAlphabet.size()];
    }
  }
  return text;
}

struct Outcome {
  std::u16string white;
  std::u16string black;
  int steps = 0;
};

template <class Classify>
Outcome Run(Classify classify, const LinkList& site, const LinkList& expected) {
  Outcome outcome;
  LinkList white;
  LinkList black;
  classify(site, expected, white, black, [&] { ++outcome.steps; });
  outcome.white = white.Text();
  outcome.black = black.Text();
  return outcome;
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  fuzz::FuzzInput input(data, size);
  std::u16string site_text = fuzz::TakeText(input);
  std::u16string expected_text = fuzz::TakeText(input);
  while (!input.empty()) (input.Byte() % 2 ? site_text : expected_text) += input.Unit();

  const LinkList site(site_text);
  const LinkList expected(expected_text);
  const auto fast = [](auto&&... args) { ClassifyLinks(args...); };
  const auto nested = [](auto&&... args) { testing::NestedScanClassify(args...); };
  const fuzz::Outcome got = fuzz::Run(fast, site, expected);
  const fuzz::Outcome want = fuzz::Run(nested, site, expected);
  FUZZ_CHECK(got.white == want.white);
  FUZZ_CHECK(got.black == want.black);
  FUZZ_CHECK(got.steps == want.steps);
  return 0;
}
