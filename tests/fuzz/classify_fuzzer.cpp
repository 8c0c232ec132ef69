// ClassifyLinks against the nested scan on small lists: the White List, the
// Black List and the number of steps must agree exactly; and FindOccurrences
// must find an entry in some line exactly when FindExpected finds it.
//
// ClassifyLinks is AppendResults over what FindExpected finds; the search is
// run once and its result serves both checks, since every search builds its
// automaton afresh, which is most of what a run of this target costs.
//
// Input: the site text, a 0xFF byte, the expected text. A byte below 0xF0 is
// one unit from a four-letter alphabet with the line breaks, so that entries
// often contain one another. In an input that begins with a byte from 0xF0 to
// 0xFE (one in sixteen), the first such byte in the site list (0xF0 to 0xF5),
// in the expected list (0xF6 to 0xFB) or in both (0xFC to 0xFE) stands for a
// run of about 4096 units, to cross the cap on reading a line; elsewhere they
// are letters. Long lines make a run cost milliseconds (an entry's run most of
// all: both searches build a state for each of its units, and the nested scan
// compares it with every long line), so they come in a small share of inputs
// rather than in most, one to a list, and in both lists at once in a fifth of
// those: a site line and an expected entry longer than the cap show every
// rule about it.
// After the second 0xFF come two-byte units of any value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "nested_scan.h"
#include "occurrences.h"
#include "tessarin/classify.h"
#include "tessarin/link_list.h"

namespace tessarin::fuzz {
namespace {

constexpr std::u16string_view kAlphabet = u"abc.\r\n\r\n";

std::u16string TakeText(FuzzInput& input, bool long_run) {
  std::u16string text;
  while (!input.empty()) {
    const std::uint8_t byte = input.Byte();
    if (byte == 0xFF) break;
    if (byte >= 0xF0 && long_run) {
      long_run = false;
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
  const std::uint8_t kind = size > 0 && data[0] != 0xFF ? data[0] : 0;
  const bool long_site = kind >= 0xF0 && (kind <= 0xF5 || kind >= 0xFC);
  const bool long_expected = kind >= 0xF6;
  std::u16string site_text = fuzz::TakeText(input, long_site);
  std::u16string expected_text = fuzz::TakeText(input, long_expected);
  while (!input.empty()) (input.Byte() % 2 ? site_text : expected_text) += input.Unit();

  const LinkList site(site_text);
  const LinkList expected(expected_text);
  const std::vector<bool> found = FindExpected(site, expected);
  const auto fast = [&](const LinkList&, const LinkList& e, LinkList& white, LinkList& black,
                        auto&& step) { AppendResults(found, e, white, black, step); };
  const auto nested = [](auto&&... args) { testing::NestedScanClassify(args...); };
  const fuzz::Outcome got = fuzz::Run(fast, site, expected);
  const fuzz::Outcome want = fuzz::Run(nested, site, expected);
  FUZZ_CHECK(got.white == want.white);
  FUZZ_CHECK(got.black == want.black);
  FUZZ_CHECK(got.steps == want.steps);

  std::vector<std::u16string_view> entries;
  for (LinkList::Index i = 0; i < expected.Count(); ++i) entries.push_back(expected.View(i));
  const std::vector<Occurrences> occurrences = FindOccurrences(site, entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FUZZ_CHECK(found[i] == (occurrences[i].lines > 0));
    FUZZ_CHECK(found[i] == (occurrences[i].first_line != Occurrences::kNoLine));
  }
  return 0;
}
