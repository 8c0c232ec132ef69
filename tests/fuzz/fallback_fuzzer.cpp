// Reading a list file through a code page that falls back: UTF-8 taken from
// a UTF-8 locale, which reads a file that is not UTF-8 as a whole in the
// Windows code page of the locale's language (or a sibling of it), or in the
// one the bytes suggest; and Windows' ANSI code page, which reads a file that
// is UTF-8 as UTF-8 and any other in itself.
//
// Checked, for bytes without a byte-order mark, up to their first NUL byte
// (where the text ends), with their malformed sequences and well-formed
// sequences beyond ASCII counted from the text that plain UTF-8 gives:
// - bytes with no more malformed sequences than well-formed ones beyond
//   ASCII (valid UTF-8 among them) never fall back, decode exactly as
//   through plain UTF-8, and report as many malformed bytes as that text
//   leaves unaccounted for;
// - other bytes always fall back, to a code page that itself never falls
//   back: the locale's language's own or a sibling of it, or for C, POSIX
//   and languages without one, one of those the detector may choose or the
//   Cyrillic pages; the same page that FallbackFor names for these bytes;
// - what they decode to is exactly what the reported code page, made by its
//   name, decodes the whole file to: the choice is for the whole file, never
//   a mix of UTF-8 and the fallback;
// - where that code page is a single-byte one, the text holds one character
//   for each byte, the one ICU maps that byte to on its own, and U+FFFD only
//   for a byte it maps to nothing: no byte that decodes is lost;
// - an ANSI code page reports no fallback, being read in itself, and reports
//   a file read as UTF-8 instead of it where it holds a well-formed sequence
//   beyond ASCII (ASCII alone reads the same in both), and no other.
// A file with a byte-order mark, and any code page that does not fall back
// (named, or the locale's own 8-bit one), never falls back. The reading
// out-parameter is always set afresh: to nothing where there is nothing to
// say.
//
// Input: the first byte picks the locale, or (one value in eight) a code page
// that never falls back; the rest is the file.
#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "tessarin/code_page.h"
#include "tessarin/list_file.h"

namespace tessarin::fuzz {
namespace {

// The code page that falls back, and what it may fall back to: the Windows
// code page of its language and its siblings, or none where the detector
// chooses.
struct Case {
  CodePage code_page;
  std::vector<std::string_view> fallbacks;
};

const Case& PickCase(std::uint8_t selector) {
  static const Case cases[] = {
      {CodePage::FromLocale("ru_RU.UTF-8", "UTF-8"), {"windows-1251", "KOI8-R", "IBM866"}},
      {CodePage::FromLocale("en_GB.UTF-8", "UTF-8"), {"windows-1252"}},
      {CodePage::FromLocale("pl_PL.UTF-8", "UTF-8"), {"windows-1250"}},
      {CodePage::FromLocale("sr_RS.UTF-8@latin", "UTF-8"), {"windows-1250"}},
      {CodePage::FromLocale("el_GR.UTF-8", "UTF-8"), {"windows-1253"}},
      {CodePage::FromLocale("tr_TR.UTF-8", "UTF-8"), {"windows-1254"}},
      {CodePage::FromLocale("he_IL.UTF-8", "UTF-8"), {"windows-1255"}},
      {CodePage::FromLocale("ar_EG.UTF-8", "UTF-8"), {"windows-1256"}},
      {CodePage::FromLocale("lv_LV.UTF-8", "UTF-8"), {"windows-1257"}},
      {CodePage::FromLocale("vi_VN.UTF-8", "UTF-8"), {"windows-1258"}},
      {CodePage::FromLocale("th_TH.UTF-8", "UTF-8"), {"windows-874"}},
      {CodePage::FromLocale("ja_JP.UTF-8", "UTF-8"), {"windows-932"}},
      {CodePage::FromLocale("zh_CN.UTF-8", "UTF-8"), {"windows-936"}},
      {CodePage::FromLocale("ko_KR.UTF-8", "UTF-8"), {"windows-949"}},
      {CodePage::FromLocale("zh_TW.UTF-8", "UTF-8"), {"windows-950"}},
      // Twice: the detector's choice is where the fallback depends on the bytes.
      {CodePage::FromLocale("C", "ANSI_X3.4-1968"), {}},
      {CodePage::FromLocale("C", "ANSI_X3.4-1968"), {}},
      {CodePage::FromLocale("POSIX", "no-such-charset"), {}},
      {CodePage::FromLocale("tlh_XX.UTF-8", "UTF-8"), {}},
      {CodePage::Ansi("windows-1251"), {"windows-1251"}},
      {CodePage::Ansi("windows-1252"), {"windows-1252"}},
      {CodePage::Ansi("windows-932"), {"windows-932"}},
  };
  return cases[selector % std::size(cases)];
}

// Code pages that never fall back, one taken from its locale and one named.
const CodePage& PickPlain(std::uint8_t selector) {
  static const CodePage pages[] = {CodePage::FromLocale("ru_RU.KOI8-R", "KOI8-R"),
                                   CodePage("UTF-8")};
  return pages[selector / 8 % std::size(pages)];
}

// One in eight inputs reads through a code page that never falls back.
bool FallsBackFor(std::uint8_t selector) { return selector % 8 != 7; }

bool IsDetectorChoice(std::string_view label) {
  static constexpr std::string_view kChoices[] = {
      "windows-874",  "windows-932",  "windows-936",  "windows-949",  "windows-950",
      "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254",
      "windows-1255", "windows-1256", "windows-1257", "windows-1258", "KOI8-R",
      "IBM866",
  };
  for (const std::string_view choice : kChoices) {
    if (choice == label) return true;
  }
  return false;
}

bool HasMark(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
         bytes.starts_with("\xEF\xBB\xBF");
}

// What the text that plain UTF-8 gives for `bytes` (up to their first NUL)
// says of them: each U+FFFD that the bytes do not spell out (EF BF BD)
// stands for a malformed sequence, each other character beyond ASCII for a
// well-formed one, and the bytes that neither ASCII nor these account for
// are malformed.
struct Utf8Reading {
  std::size_t well_formed = 0;
  std::size_t malformed = 0;
  std::size_t malformed_bytes = 0;
};

std::size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

Utf8Reading ReadAsUtf8(std::string_view bytes, std::u16string_view text) {
  std::size_t spelled = 0;  // U+FFFD in the bytes themselves
  for (std::size_t at = 0; (at = bytes.find("\xEF\xBF\xBD", at)) != bytes.npos; at += 3) {
    ++spelled;
  }
  std::size_t replacements = 0;
  std::size_t beyond_ascii = 0;
  std::size_t accounted = 3 * spelled;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c >= 0x80) ++beyond_ascii;
    if (c == 0xFFFD) {
      ++replacements;
    } else {
      accounted += Utf8Length(c);
    }
  }
  Utf8Reading reading;
  reading.malformed = replacements - spelled;
  reading.well_formed = beyond_ascii - reading.malformed;
  reading.malformed_bytes = bytes.size() - accounted;
  return reading;
}

// What each byte decodes to on its own in a single-byte code page, U+FFFD for
// a byte it maps to nothing; nothing for a code page of longer sequences.
using ByteTable = std::array<std::u16string, 256>;

std::optional<ByteTable> ComputeByteTable(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(name.c_str(), &status),
                                                               &ucnv_close);
  FUZZ_CHECK(U_SUCCESS(status));
  if (ucnv_getMaxCharSize(converter.get()) != 1) return std::nullopt;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                      &status);
  ByteTable table;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char in = static_cast<char>(byte);
    const char* source = &in;
    UChar out[4];
    UChar* target = out;
    status = U_ZERO_ERROR;
    ucnv_reset(converter.get());
    ucnv_toUnicode(converter.get(), &target, out + std::size(out), &source, &in + 1, nullptr,
                   true, &status);
    table[byte] = U_SUCCESS(status) ? std::u16string(out, target) : std::u16string(u"\uFFFD");
  }
  return table;
}

const std::optional<ByteTable>& ByteTableOf(const std::string& name) {
  static std::map<std::string, std::optional<ByteTable>> tables;
  const auto found = tables.find(name);
  if (found != tables.end()) return found->second;
  return tables.emplace(name, ComputeByteTable(name)).first->second;
}

std::u16string_view ViewOf(const TextBuffer& text) { return {text.data(), text.size()}; }

void CheckFallback(std::string_view bytes, const Case& c, const TextBuffer& decoded,
                   const CodePage& fallback) {
  FUZZ_CHECK(!fallback.IsUtf8());
  FUZZ_CHECK(!fallback.FallsBack());
  if (c.fallbacks.empty()) {
    FUZZ_CHECK(IsDetectorChoice(fallback.label()));
  } else {
    FUZZ_CHECK(std::find(c.fallbacks.begin(), c.fallbacks.end(), fallback.label()) !=
               c.fallbacks.end());
  }
  FUZZ_CHECK(c.code_page.FallbackFor(bytes).name() == fallback.name());

  // The whole file in the fallback, as a code page made by its name reads it.
  const CodePage plain(fallback.name());
  FUZZ_CHECK(!plain.FallsBack());
  FUZZ_CHECK(ViewOf(decoded) == ViewOf(DecodeListBytes(bytes, plain)));

  const std::optional<ByteTable>& table = ByteTableOf(fallback.name());
  if (!table) return;
  std::u16string by_byte;
  for (const char byte : bytes) by_byte += (*table)[static_cast<unsigned char>(byte)];
  FUZZ_CHECK(ViewOf(decoded) == by_byte);
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  fuzz::FuzzInput input(data, size);
  const std::uint8_t selector = input.Byte();
  const std::string_view bytes = input.Rest();
  static const CodePage utf8("UTF-8");

  // Set beforehand, so that a call that leaves it alone shows.
  const ListReading stale{utf8, 1, utf8};
  ListReading reading = stale;

  if (!fuzz::FallsBackFor(selector)) {
    const CodePage& code_page = fuzz::PickPlain(selector);
    FUZZ_CHECK(!code_page.FallsBack());
    const TextBuffer decoded = DecodeListBytes(bytes, code_page, &reading);
    FUZZ_CHECK(!reading.fallback.has_value() && reading.malformed_bytes == 0);
    FUZZ_CHECK(!reading.utf8_instead_of.has_value());
    FUZZ_CHECK(fuzz::ViewOf(decoded) ==
               fuzz::ViewOf(DecodeListBytes(bytes, CodePage(code_page.name()))));
    return 0;
  }

  const fuzz::Case& c = fuzz::PickCase(selector);
  FUZZ_CHECK(c.code_page.FallsBack());
  const bool ansi = !c.code_page.IsUtf8();
  const TextBuffer decoded = DecodeListBytes(bytes, c.code_page, &reading);
  const TextBuffer as_utf8 = DecodeListBytes(bytes, utf8);
  if (fuzz::HasMark(bytes)) {
    FUZZ_CHECK(!reading.fallback.has_value() && reading.malformed_bytes == 0);
    FUZZ_CHECK(!reading.utf8_instead_of.has_value());
    FUZZ_CHECK(fuzz::ViewOf(decoded) == fuzz::ViewOf(as_utf8));
    return 0;
  }
  const std::string_view text_bytes = bytes.substr(0, bytes.find('\0'));
  const std::u16string_view text = fuzz::ViewOf(as_utf8);
  const fuzz::Utf8Reading utf8_reading =
      fuzz::ReadAsUtf8(text_bytes, text.substr(0, text.find(u'\0')));
  if (utf8_reading.malformed <= utf8_reading.well_formed) {
    FUZZ_CHECK(!reading.fallback.has_value());
    FUZZ_CHECK(reading.malformed_bytes == utf8_reading.malformed_bytes);
    FUZZ_CHECK((reading.malformed_bytes > 0) == (utf8_reading.malformed > 0));
    FUZZ_CHECK(reading.utf8_instead_of.has_value() == (ansi && utf8_reading.well_formed > 0));
    if (reading.utf8_instead_of) {
      FUZZ_CHECK(reading.utf8_instead_of->name() == c.code_page.name());
    }
    FUZZ_CHECK(fuzz::ViewOf(decoded) == fuzz::ViewOf(as_utf8));
  } else if (ansi) {
    FUZZ_CHECK(!reading.fallback.has_value() && reading.malformed_bytes == 0);
    FUZZ_CHECK(!reading.utf8_instead_of.has_value());
    fuzz::CheckFallback(bytes, c, decoded, c.code_page.FallbackFor(bytes));
  } else {
    FUZZ_CHECK(reading.fallback.has_value() && reading.malformed_bytes == 0);
    FUZZ_CHECK(!reading.utf8_instead_of.has_value());
    fuzz::CheckFallback(bytes, c, decoded, *reading.fallback);
  }
  return 0;
}
