// What the core asks of the platform's text services: case mapping and
// character classes, conversion between code pages and UTF-16, the user's
// locale, and the forms of host names. One implementation per platform is
// built: ICU (with libpsl) on Linux, Windows' own services on Windows. Where
// the two answer differently, each platform follows its own.
#ifndef TESSARIN_CORE_INTERNAL_TEXT_SERVICES_H_
#define TESSARIN_CORE_INTERNAL_TEXT_SERVICES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tessarin/big_buffer.h"

namespace tessarin::internal {

// Case and character classes.

// Lower-cases the `length` units at `text` in place with the platform's
// mapping, over the whole length at once: ICU's simple mapping of each unit
// on Linux (a surrogate maps to itself), CharLowerBuffW on Windows.
void LowerCaseInPlace(char16_t* text, std::size_t length);

// Returns whether `c` is a letter, a digit or a combining mark (general
// category M: Mn, Mc, Me) of any script. Windows' character types cover the
// Basic Multilingual Plane only: beyond it nothing is one there; and they
// tell a spacing mark only when it is a vowel sign (U+093F, not U+0903).
[[nodiscard]] bool IsLetterDigitOrMark(char32_t c);

// Code pages, named as CodePage names them.

// Returns the canonical name of the code page that `name` names ("UTF-8",
// "US-ASCII", the platform's name for the others), or nothing for a name the
// platform does not know.
[[nodiscard]] std::optional<std::string> CanonicalPageName(std::string_view name);

// The locale that decides the code page of list files: its name
// ("ru_RU.UTF-8", "" where none is set) and its character set, as a code
// page name, and whether that is Windows' ANSI code page (CodePage::Ansi)
// rather than a character set its user chose.
struct UserLocale {
  std::string name;
  std::string charset;
  bool ansi_code_page = false;
};
[[nodiscard]] UserLocale CurrentUserLocale();

// Returns the Windows code page ("windows-1251", ...) that `sample`, the
// lines of a list file that is not UTF-8 which hold bytes beyond ASCII, most
// likely are in, or "windows-1252" where nothing is likely enough (always,
// where the platform has no character set detector).
[[nodiscard]] std::string DetectedWindowsPage(std::string_view sample);

// Decodes `bytes` in the code page named `page` (canonical); every byte
// sequence that does not decode becomes U+FFFD.
[[nodiscard]] TextBuffer Decode(const std::string& page, std::string_view bytes);

// Returns whether the code page named `page` (canonical) maps each byte to
// one character by itself, whatever bytes come before or after it
// (windows-1251, KOI8-R, IBM866, ISO-8859-5, ...): Decode then decodes any
// bytes as it decodes each of them alone.
[[nodiscard]] bool IsSingleBytePage(const std::string& page);

// Decodes UTF-8 `bytes` as Decode does. Sets `*malformed_at`, when given, to
// the place in the text of the first U+FFFD that stands for malformed bytes,
// or to npos.
[[nodiscard]] TextBuffer DecodeUtf8(std::string_view bytes, std::size_t* malformed_at = nullptr);

// Returns the bytes of `text` in the code page named `page` (canonical), or
// nothing when some character has no exact mapping there (look-alikes and
// dropped characters do not count as mapped).
[[nodiscard]] std::optional<std::string> EncodeExactly(const std::string& page,
                                                       std::u16string_view text);

// Host names.

// Returns `host` converted by UTS #46 ToASCII (`to_ascii`) or ToUnicode, as
// the platform implements them (nontransitional processing), or the empty
// string where the conversion reports an error.
[[nodiscard]] std::u16string IdnaConvert(std::u16string_view host, bool to_ascii);

// Returns the registrable domain of `host`, a lower-case name in Unicode or
// punycode, as a view of the labels of `host` it ends with; the empty view
// when it has none (a public suffix, say, or no name at all), or where the
// platform has no public suffix list.
[[nodiscard]] std::u16string_view RegistrableDomain(std::u16string_view host);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_INTERNAL_TEXT_SERVICES_H_
