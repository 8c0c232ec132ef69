// The text services on Windows: the system's case mapping and character
// types, its code page conversions and its IDNA functions. The locale's
// character set is the ANSI code page, in which a list that is not UTF-8 is
// read (CodePage::Ansi). Windows has no public suffix list, so no host has a
// registrable domain here, and no character set detector: where the ANSI
// code page is UTF-8 and the user's language has no code page, a list that
// is not UTF-8 is read in windows-1252, unless a Cyrillic or Greek code page
// reads it more plausibly (CodePage::FallbackFor).
#include "text_services.h"
#include "tessarin/ascii.h"
#include "utf16.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <stdexcept>

namespace tessarin::internal {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kAscii = "US-ASCII";

// Code pages known by a name rather than their number. The first name of an
// entry is its canonical one; names are compared without regard to case.
struct NamedPage {
  UINT number;
  std::array<std::string_view, 4> names;
};
constexpr NamedPage kNamedPages[] = {
    {CP_UTF8, {kUtf8, "utf8", "cp65001"}},
    {20127, {kAscii, "ascii", "us", "ansi_x3.4-1968"}},
    {20866, {"KOI8-R", "koi8r", "cp20866"}},
    {21866, {"KOI8-U", "koi8u", "cp21866"}},
    {866, {"IBM866", "cp866", "ibm-866"}},
    {932, {"windows-932", "shift_jis", "sjis", "ms932"}},
    {936, {"windows-936", "gbk", "gb2312", "ms936"}},
    {949, {"windows-949", "euc-kr", "ks_c_5601-1987", "ms949"}},
    {950, {"windows-950", "big5", "ms950"}},
    {54936, {"GB18030", "gb-18030"}},
    {20932, {"EUC-JP", "eucjp"}},
};

// Returns the number that ends `text` after `prefix`, or 0.
UINT NumberAfter(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return 0;
  text.remove_prefix(prefix.size());
  UINT number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() ? number : 0;
}

// Returns the number of the code page that `name` names ("windows-1251",
// "cp1251", "1251", "ISO-8859-5", "KOI8-R", ...), or 0.
UINT PageNumber(std::string_view name) {
  const std::string lowered = AsciiLowered(name);
  for (const NamedPage& page : kNamedPages) {
    for (const std::string_view known : page.names) {
      if (!known.empty() && AsciiLowered(known) == lowered) return page.number;
    }
  }
  if (const UINT part = NumberAfter(lowered, "iso-8859-"); part >= 1 && part <= 15) {
    return 28590 + part;
  }
  for (const std::string_view prefix : {"windows-", "cp", "ibm", ""}) {
    if (const UINT number = NumberAfter(lowered, prefix)) return number;
  }
  return 0;
}

std::string PageName(UINT number) {
  for (const NamedPage& page : kNamedPages) {
    if (page.number == number) return std::string(page.names[0]);
  }
  if (number > 28590 && number <= 28605) return "ISO-8859-" + std::to_string(number - 28590);
  return (number >= 1250 && number <= 1258) || number == 874 ? "windows-" + std::to_string(number)
                                                             : "cp" + std::to_string(number);
}

// Code pages that MultiByteToWideChar and WideCharToMultiByte take only
// without flags.
bool TakesNoFlags(UINT page) {
  return page == 42 || (page >= 50220 && page <= 50229) || page == 52936 || page == 54936 ||
         (page >= 57002 && page <= 57011) || page == 65000;
}

int SizeArgument(std::size_t size) {
  if (size > INT_MAX) throw std::length_error("text too long for the system's conversion");
  return static_cast<int>(size);
}

TextBuffer DecodePage(UINT page, std::string_view bytes, DWORD flags = 0) {
  if (bytes.empty()) return {};
  const int in = SizeArgument(bytes.size());
  const int size = MultiByteToWideChar(page, flags, bytes.data(), in, nullptr, 0);
  TextBuffer text(static_cast<std::size_t>(std::max(size, 0)), u'\0');
  if (size > 0) {
    MultiByteToWideChar(page, flags, bytes.data(), in, reinterpret_cast<wchar_t*>(text.data()),
                        size);
  }
  return text;
}

// Decodes `line`, bytes in the code page `page` that may not all decode,
// and appends its text to `text`: each character that decodes as it is, each
// byte that begins none as U+FFFD.
void AppendReplacing(UINT page, std::string_view line, TextBuffer& text) {
  if (const TextBuffer whole = DecodePage(page, line, MB_ERR_INVALID_CHARS); !whole.empty()) {
    text += whole;
    return;
  }
  constexpr std::size_t kLongestCharacter = 4;  // GB18030's
  for (std::size_t at = 0; at < line.size();) {
    TextBuffer character;
    std::size_t length = 1;
    for (; length <= kLongestCharacter && at + length <= line.size(); ++length) {
      character = DecodePage(page, line.substr(at, length), MB_ERR_INVALID_CHARS);
      if (!character.empty()) break;
    }
    if (character.empty()) {
      text += u'\uFFFD';
      ++at;
    } else {
      text += character;
      at += length;
    }
  }
}

// Decodes `bytes` in the code page `page` (not UTF-8), each byte sequence
// that does not decode as U+FFFD: left to itself, the system puts the code
// page's default character there ("・" in windows-932) or one for private
// use. Only the lines that hold such bytes are decoded character by
// character; no byte of a character of more than one is a line feed.
TextBuffer DecodeReplacing(UINT page, std::string_view bytes) {
  if (TakesNoFlags(page) && page != 54936) return DecodePage(page, bytes);  // stateful pages
  TextBuffer text = DecodePage(page, bytes, MB_ERR_INVALID_CHARS);
  if (!text.empty() || bytes.empty()) return text;
  text.reserve(bytes.size());
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size() - 1) + 1;
    AppendReplacing(page, bytes.substr(start, end - start), text);
    start = end;
  }
  return text;
}

// Returns how many bytes at the start of `bytes` are well-formed UTF-8.
std::size_t WellFormedUtf8Prefix(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Utf8Step step = NextUtf8Step(bytes, at);
    if (!step.well_formed) break;
    at += step.length;
  }
  return at;
}

}  // namespace

void LowerCaseInPlace(char16_t* text, std::size_t length) {
  auto* units = reinterpret_cast<wchar_t*>(text);
  // CharLowerBuffW counts in DWORDs: longer texts go in pieces, each ending
  // before a lead surrogate so that no pair is cut.
  constexpr std::size_t kLargestPiece = 1u << 30;
  while (length > 0) {
    std::size_t piece = std::min(length, kLargestPiece);
    if (piece < length && piece > 1 && IsLeadSurrogate(units[piece - 1])) {
      --piece;
    }
    CharLowerBuffW(units, static_cast<DWORD>(piece));
    units += piece;
    length -= piece;
  }
}

bool IsLetterDigitOrMark(char32_t c) {
  wchar_t units[2];
  const int length = static_cast<int>(WriteUtf16(c, units));
  WORD types[2] = {};
  if (GetStringTypeW(CT_CTYPE1, units, length, types) && (types[0] & (C1_ALPHA | C1_DIGIT))) {
    return true;
  }
  // Combining marks: the nonspacing and enclosing ones, and the vowel signs
  // among the spacing ones, as far as the system's types tell them.
  WORD marks[2] = {};
  return GetStringTypeW(CT_CTYPE3, units, length, marks) &&
         (marks[0] & (C3_NONSPACING | C3_VOWELMARK));
}

std::optional<std::string> CanonicalPageName(std::string_view name) {
  const UINT number = PageNumber(name);
  // UTF-16 and UTF-32 are no code pages that bytes convert through here.
  if (number == 0 || number == 1200 || number == 1201 || number == 12000 || number == 12001 ||
      !IsValidCodePage(number)) {
    return std::nullopt;
  }
  return PageName(number);
}

UserLocale CurrentUserLocale() {
  UserLocale locale;
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0) {
    // "ru-RU" as a POSIX locale name: "ru_RU".
    for (const wchar_t* c = name; *c != 0; ++c) {
      locale.name.push_back(*c == L'-' ? '_' : static_cast<char>(*c & 0x7F));
    }
  }
  locale.charset = PageName(GetACP());
  locale.ansi_code_page = true;
  return locale;
}

std::string DetectedWindowsPage(std::string_view) { return "windows-1252"; }

bool IsSingleBytePage(const std::string& page) {
  const UINT number = PageNumber(page);
  CPINFO info{};
  return number != 0 && !TakesNoFlags(number) && GetCPInfo(number, &info) &&
         info.MaxCharSize == 1;
}

TextBuffer Decode(const std::string& page, std::string_view bytes) {
  const UINT number = PageNumber(page);
  // Windows decodes malformed UTF-8 to U+FFFD itself, as ICU does.
  return number == CP_UTF8 ? DecodePage(number, bytes) : DecodeReplacing(number, bytes);
}

TextBuffer DecodeUtf8(std::string_view bytes, std::size_t* malformed_at) {
  if (malformed_at != nullptr) {
    const std::size_t well_formed = WellFormedUtf8Prefix(bytes);
    *malformed_at = well_formed == bytes.size()
                        ? std::u16string_view::npos
                        : DecodePage(CP_UTF8, bytes.substr(0, well_formed)).size();
  }
  return DecodePage(CP_UTF8, bytes);
}

std::optional<std::string> EncodeExactly(const std::string& page, std::u16string_view text) {
  if (text.empty()) return std::string();
  const UINT number = PageNumber(page);
  const auto* units = reinterpret_cast<const wchar_t*>(text.data());
  const int in = SizeArgument(text.size());
  DWORD flags = 0;
  BOOL used_default = FALSE;
  BOOL* report_default = &used_default;
  if (number == CP_UTF8) {
    flags = WC_ERR_INVALID_CHARS;  // lone surrogates
    report_default = nullptr;
  } else if (TakesNoFlags(number)) {
    report_default = nullptr;  // the read-back check catches what is lost
  } else {
    flags = WC_NO_BEST_FIT_CHARS;
  }
  const int size = WideCharToMultiByte(number, flags, units, in, nullptr, 0, nullptr, report_default);
  if (size <= 0 || used_default) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(number, flags, units, in, bytes.data(), size, nullptr, report_default);
  if (used_default) return std::nullopt;
  return bytes;
}

std::u16string IdnaConvert(std::u16string_view host, bool to_ascii) {
  const auto* units = reinterpret_cast<const wchar_t*>(host.data());
  const int in = SizeArgument(host.size());
  const auto convert = to_ascii ? IdnToAscii : IdnToUnicode;
  const int size = convert(0, units, in, nullptr, 0);
  if (size <= 0) return {};
  std::u16string other(static_cast<std::size_t>(size), u'\0');
  if (convert(0, units, in, reinterpret_cast<wchar_t*>(other.data()), size) != size) return {};
  return other;
}

std::u16string_view RegistrableDomain(std::u16string_view) { return {}; }

}  // namespace tessarin::internal
