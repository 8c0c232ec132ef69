// ParseUrl on any input against any base: it never crashes, it gives what
// the standard's state machine alone gives (ParseUrlByStates, without the
// shortcuts for plain URLs and hosts), the href of every result parses again to
// the same href (alone, and against the base), every failure says why, and
// DisplayHost takes every host.
//
// Input: a byte choosing the base (one of four page URLs, or, for 4, one
// parsed from the units before the first U+0001), then units. A byte below
// 0x80 is that ASCII character; 0x80 to 0xEF pick a unit from a small
// alphabet of what hosts and paths find hard (Cyrillic, full stops that
// UTS #46 maps, a soft hyphen, a joiner, a right-to-left letter, ß, a
// surrogate); a byte from 0xF0 up is followed by two bytes of any unit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "tessarin/web/url.h"
#include "url_internal.h"

namespace tessarin::fuzz {
namespace {

constexpr std::u16string_view kAlphabet = u"жЖ\u3002\uFF0E\u00AD\u200D\u05D0\u00DF\xD800\xDC00";
constexpr std::u16string_view kBases[] = {u"http://example.org/foo/bar", u"https://a.example/b/c?d#e",
                                          u"http://[::1]:8080/x/", u"mailto:a@b.example"};

std::u16string TakeUnits(FuzzInput& input) {
  std::u16string units;
  while (!input.empty()) {
    const std::uint8_t byte = input.Byte();
    if (byte < 0x80) {
      units += static_cast<char16_t>(byte);
    } else {
      units += byte < 0xF0 ? kAlphabet[byte % kAlphabet.size()] : input.Unit();
    }
  }
  return units;
}

void CheckStable(const web::Url& url, const web::Url* base) {
  const std::string href = url.Href();
  const std::u16string units(href.begin(), href.end());
  for (const web::Url* against : {static_cast<const web::Url*>(nullptr), base}) {
    const auto again = web::ParseUrl(units, against);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->Href() == href);
  }
  FUZZ_CHECK(url.Href().starts_with(url.HrefWithoutFragment()));
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  fuzz::FuzzInput input(data, size);
  const std::uint8_t choice = input.Byte() % 5;
  std::u16string text = fuzz::TakeUnits(input);
  std::u16string base_text(choice < 4 ? fuzz::kBases[choice] : u"");
  if (choice == 4) {
    const std::size_t split = std::min(text.find(u'\x01'), text.size());
    base_text = text.substr(0, split);
    text.erase(0, std::min(split + 1, text.size()));
  }
  const std::optional<web::Url> base = web::ParseUrl(base_text);
  if (base) fuzz::CheckStable(*base, nullptr);
  // kNotHttp is ParseHttpUrl's reason, never ParseUrl's.
  web::UrlFailure failure{web::UrlError::kNotHttp};
  const std::optional<web::Url> url = web::ParseUrl(text, base ? &*base : nullptr, &failure);
  web::UrlFailure failure_by_states{web::UrlError::kNotHttp};
  FUZZ_CHECK(web::internal::ParseUrlByStates(text, base ? &*base : nullptr, &failure_by_states) == url);
  if (!url) FUZZ_CHECK(failure_by_states == failure);
  if (url) {
    fuzz::CheckStable(*url, base ? &*base : nullptr);
    FUZZ_CHECK(!web::DisplayHost(url->host).empty() || url->host.empty());
  } else {
    FUZZ_CHECK(failure.error != web::UrlError::kNotHttp);
    FUZZ_CHECK(!web::FailureText(failure).empty());
  }
  return 0;
}
