// Saving a list in any code page ICU offers, then reading the saved bytes as
// the program reads a list file: the text must come back as it was, whatever
// the code page could hold (written as UTF-8 with its mark where the code
// page falls short, as UTF-16 little-endian with its mark where the text holds
// a lone surrogate that neither can keep; the UTF-16 pages always with their
// mark).
//
// Input: a byte that picks the code page (see CodePages), then the text. A
// byte below 0x80 is that ASCII character (CR, LF and NUL among them); 0x80
// to 0xEF pick a character from an alphabet of many scripts and of the
// characters code pages treat specially; a byte from 0xF0 up is followed by
// two bytes of any code unit at all.
//
// The list holds the text exactly as given, NUL and lone CR or LF included;
// reading it back ends the text at its first NUL and makes every line break
// CR LF, so what must come back is what loading makes of the text.
#include <unicode/ucnv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "loaded_text.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"

namespace tessarin::fuzz {
namespace {

// Latin, Greek, Cyrillic, Hebrew, Arabic, Thai, Devanagari, Japanese, Chinese
// and Korean letters; full- and half-width forms; C1 controls and NEL (which
// EBCDIC pages map to their own new line); the byte-order mark, a zero-width
// space, a variation selector and a combining accent (characters converters
// may drop); the replacement character, the Euro sign and other symbols; the
// two halves of an emoji, alone or together; private use.
constexpr std::u16string_view kAlphabet =
    u"éÉßÿ©\u00A0¤µŁőŞğŒœŸ"
    u"αΩςΆЖжЁёїЎўҐ"
    u"אשعم٠ی"
    u"กไक्"
    u"あアｱー日本語中国說한글"
    u"ＡＺ０"
    u"\u0080\u0085\u009F"
    u"\uFEFF\u200B\uFE0F\u0301\u2028\u3000"
    u"\uFFFD€™•—“”‘’…‰¥£─"
    u"\xD83D\xDE00\xD83D\xDE00\xDBFF"
    u"\uE000\uF8FF\u00AD\u2011\u02DC";

// Every converter ICU offers, each once. A few pages come first, in a fixed
// order, so that the seed inputs name the same page whatever ICU's own order:
// 0 UTF-8, 1 windows-1251, 2 windows-1252, 3 KOI8-R, 4 Shift_JIS, 5 GB18030,
// 6 Big5, 7 EUC-KR, 8 ISO-2022-JP, 9 UTF-16LE, 10 UTF-16BE, 11 UTF-7,
// 12 IBM037 (EBCDIC), 13 ibm-1047 with LF and NL swapped, 14 UTF-32,
// 15 x11-compound-text. The first byte of the input picks one, modulo their
// number.
const std::vector<CodePage>& CodePages() {
  static const std::vector<CodePage> pages = [] {
    std::vector<std::string> names = {
        "UTF-8",       "windows-1251", "windows-1252",           "KOI8-R",
        "Shift_JIS",   "GB18030",      "Big5",                   "EUC-KR",
        "ISO-2022-JP", "UTF-16LE",     "UTF-16BE",               "UTF-7",
        "IBM037",      "ibm-1047_P100-1995,swaplfnl", "UTF-32", "x11-compound-text"};
    for (int32_t i = 0; i < ucnv_countAvailable(); ++i) {
      names.emplace_back(ucnv_getAvailableName(i));
    }
    std::vector<CodePage> unique;
    for (const std::string& name : names) {
      CodePage page(name);
      bool known = false;
      for (const CodePage& other : unique) known = known || other.name() == page.name();
      if (!known) unique.push_back(std::move(page));
    }
    return unique;
  }();
  return pages;
}

std::u16string TakeText(FuzzInput& input) {
  std::u16string text;
  while (!input.empty()) {
    const std::uint8_t byte = input.Byte();
    if (byte < 0x80) {
      text += static_cast<char16_t>(byte);
    } else {
      text += byte < 0xF0 ? kAlphabet[(byte - 0x80) % kAlphabet.size()] : input.Unit();
    }
  }
  return text;
}

// One counter for each code page and form the list was saved in (its own,
// UTF-8 with a mark, UTF-16 with a mark), in the section where libFuzzer
// looks for counters of a target's own: each pair counts as coverage, so the
// corpus keeps texts that every page holds and texts that it cannot, where
// the converters themselves, outside the instrumented code, would show
// nothing. Elsewhere the counters are merely written.
constexpr std::size_t kForms = 3;
[[gnu::used, gnu::section("__libfuzzer_extra_counters")]] std::uint8_t
    saved_forms[256 * kForms];

std::size_t FormOf(std::string_view saved) {
  if (saved.starts_with("\xEF\xBB\xBF")) return 1;
  if (saved.starts_with("\xFF\xFE")) return 2;
  return 0;
}

bool HoldsLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;  // a pair
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  fuzz::FuzzInput input(data, size);
  const std::vector<CodePage>& pages = fuzz::CodePages();
  const std::size_t page = input.Byte() % pages.size();
  const CodePage& code_page = pages[page];
  const std::u16string text = fuzz::TakeText(input);

  const LinkList list(text);
  const std::string saved = EncodeListText(list, code_page);
  ++fuzz::saved_forms[page * fuzz::kForms + fuzz::FormOf(saved)];
  const LinkList reloaded = LinkList::FromFileText(DecodeListBytes(saved, code_page));
  FUZZ_CHECK(reloaded.Text() == testing::LoadedText(text));
  // A list saved in UTF-16 is UTF-16 with its mark. Elsewhere UTF-16 with its
  // mark is the last resort, for lone surrogates alone (a page such as UTF-7
  // may hold them itself).
  const bool utf16_named = code_page.name().starts_with("UTF-16");
  if (utf16_named) {
    FUZZ_CHECK(saved.starts_with(code_page.name().starts_with("UTF-16BE") ? "\xFE\xFF"
                                                                          : "\xFF\xFE"));
  } else if (std::string_view(saved).starts_with("\xFF\xFE")) {
    FUZZ_CHECK(fuzz::HoldsLoneSurrogate(text));
  }
  return 0;
}
