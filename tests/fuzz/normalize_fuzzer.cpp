// NormalizeLink, ReplaceAll and NormalizeList on arbitrary UTF-16, each
// against a step-by-step model: ReplaceAll against its algorithm followed
// literally (result, rest and head), NormalizeLink against the plain sequence
// of lower-casing, ReplaceAll calls and cuts, and NormalizeList against a
// line-by-line rewrite of the text.
//
// Input: a byte for the pattern's length, a byte for the replacement's, then
// units for the pattern, the replacement and the source. A byte below 0x80 is
// that ASCII character; 0x80 to 0xEF pick a unit from a small alphabet of
// cased letters and surrogates; a byte from 0xF0 up is followed by two bytes
// of any unit at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "normalize_steps.h"
#include "tessarin/link_list.h"
#include "tessarin/normalize.h"

namespace tessarin::fuzz {
namespace {

constexpr std::u16string_view kAlphabet = u"ЖжİKΣς\xD800\xDC00";

// Get's cut. Inputs of up to 4 KiB make no line that long, but the model
// keeps to the rule.
constexpr std::size_t kCap = LinkList::kMaxLineRead;

std::u16string TakeUnits(FuzzInput& input, std::size_t count) {
  std::u16string units;
  while (units.size() < count && !input.empty()) {
    const std::uint8_t byte = input.Byte();
    if (byte < 0x80) {
      units += static_cast<char16_t>(byte);
    } else {
      units += byte < 0xF0 ? kAlphabet[byte % kAlphabet.size()] : input.Unit();
    }
  }
  return units;
}

// Rewrites each line of a text, as NormalizeList does, on the text itself:
// the lines are the runs between CR LFs of the text as given, each read cut
// to the 4096 units Get gives, and a line whose normal form is empty is left
// as it was. A normal form may hold CR LF ("\rhttp://\n" gives one); it is
// still that one line's text.
std::u16string NormalizeText(std::u16string_view text) {
  std::u16string normalized;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find(u"\r\n", start), text.size());
    const std::u16string_view line = text.substr(start, end - start);
    const std::u16string normal = testing::NormalizeStepByStep(line.substr(0, kCap));
    normalized += normal.empty() ? line : std::u16string_view(normal);
    if (end == text.size()) return normalized;
    normalized += u"\r\n";
    start = end + 2;
  }
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  fuzz::FuzzInput input(data, size);
  const std::size_t pattern_size = input.Byte() % 10;
  const std::size_t replacement_size = input.Byte() % 10;
  const std::u16string pattern = fuzz::TakeUnits(input, pattern_size);
  const std::u16string replacement = fuzz::TakeUnits(input, replacement_size);
  const std::u16string source = fuzz::TakeUnits(input, SIZE_MAX);

  FUZZ_CHECK(ReplaceAll(source, pattern, replacement) ==
             tessarin::testing::LiteralReplaceAll(source, pattern, replacement));

  const std::u16string normal = NormalizeLink(source);
  FUZZ_CHECK(normal == tessarin::testing::NormalizeStepByStep(source));
  std::u16string reused = pattern + replacement;  // storage with something in it
  NormalizeLinkInto(source, reused);
  FUZZ_CHECK(reused == normal);

  LinkList list(source);
  const LinkList::Index count = list.Count();
  LinkList::Index steps = 0;
  NormalizeList(list, [&] { ++steps; });
  FUZZ_CHECK(steps == count);
  FUZZ_CHECK(list.Count() == count);
  FUZZ_CHECK(list.Text() == fuzz::NormalizeText(source));
  return 0;
}
