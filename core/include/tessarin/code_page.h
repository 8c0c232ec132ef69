// CodePage: the 8-bit (or UTF-8) encoding in which list files without a
// byte-order mark are read, and in which lists are saved.
//
// Lists are often made on Windows, in the code page of the user's language,
// and then read on a desktop whose locale is UTF-8. A CodePage taken from
// such a locale therefore falls back: a list file that is not UTF-8 as a
// whole is read in the Windows code page of the locale's language instead,
// or in a sibling of it that reads the list more plausibly (see
// FallbackFor). The other way round, lists made by today's editors on
// Windows itself (Notepad among them) and on Linux are UTF-8 without a
// byte-order mark, which Windows' ANSI code page does not read: taken from
// the system there, that code page falls back too, reading a list that is
// UTF-8 as UTF-8 and only one that is not in the ANSI code page (see Ansi).
// Both decide by the same rule (DecodeListBytes). A code page named by the
// user never falls back.
#ifndef TESSARIN_CODE_PAGE_H_
#define TESSARIN_CODE_PAGE_H_

#include <optional>
#include <string>
#include <string_view>

namespace tessarin {

// The environment variable that names the code page, as -e does for the
// batch command.
inline constexpr char kEncodingVariable[] = "TESSARIN_ENCODING";

class CodePage {
 public:
  // The encoding named `name`: any converter name or alias ICU knows
  // ("windows-1251", "cp1251", "UTF-8", "KOI8-R", ...). Throws EncodingError
  // for a name it does not know. Never falls back.
  explicit CodePage(std::string_view name);

  // The character set of the user's locale: FromLocale(name, charset) for
  // the locale named by LC_ALL, LC_CTYPE or LANG (the first set and not
  // empty) and the character set that LC_CTYPE has once set from the
  // environment (plain ASCII when that locale is not installed). On
  // Windows, for the user's locale and the ANSI code page: Ansi(that code
  // page), or where it is UTF-8, FromLocale(name, "UTF-8").
  [[nodiscard]] static CodePage FromLocale();

  // The code page for the locale `locale_name` ("ru_RU.UTF-8", "C", ...)
  // with the character set `charset` (as nl_langinfo(CODESET) names it):
  // that character set, or UTF-8 where it is plain ASCII or unknown to ICU.
  // Where the result is UTF-8, it falls back to the Windows code page of the
  // name's language, or, for C, POSIX and languages without one, to the code
  // page that the bytes themselves suggest.
  [[nodiscard]] static CodePage FromLocale(std::string_view locale_name, std::string_view charset);

  // Windows' ANSI code page `name` ("windows-1251"), as FromLocale gives it
  // there: lists are saved in it, and a list without a byte-order mark is
  // read as UTF-8 where its bytes are UTF-8 (by the rule of DecodeListBytes)
  // and in this code page where they are not; FallbackFor gives this code
  // page itself. Throws EncodingError for a name the platform does not know;
  // a name of UTF-8 gives CodePage(name), which never falls back.
  [[nodiscard]] static CodePage Ansi(std::string_view name);

  // The code page that TESSARIN_ENCODING names when it is set and not empty,
  // else FromLocale(). Throws EncodingError for a name ICU does not know.
  [[nodiscard]] static CodePage FromEnvironment();

  // Returns the converter's canonical name, for instance "ibm-5347_P100-1998"
  // for "windows-1251" or "UTF-8".
  [[nodiscard]] const std::string& name() const { return name_; }

  // Returns the name the code page was made from, as given ("cp1251"), for
  // messages.
  [[nodiscard]] const std::string& label() const { return label_; }

  // Returns whether this is UTF-8.
  [[nodiscard]] bool IsUtf8() const;

  // Returns whether a list without a byte-order mark is read as UTF-8 where
  // its bytes are UTF-8 and in FallbackFor(bytes) where they are not: UTF-8
  // taken from the locale, and Windows' ANSI code page (Ansi).
  [[nodiscard]] bool FallsBack() const { return fallback_.has_value(); }

  // Returns the code page in which `bytes`, a list file that is not UTF-8,
  // are read: the Windows code page of the locale's language, or else the
  // one of windows-874, -932, -936, -949, -950 and -1250 to -1258 that ICU's
  // character set detector is confident of, else windows-1252 (always
  // windows-1252 on Windows, which has no detector). Host names are lower
  // case: where another code page reads the lines that are not ASCII as
  // words that are more plausibly so (lower-case letters, each word of one
  // script), that one is taken instead: KOI8-R or IBM866 for a language
  // whose code page is windows-1251; windows-1251, KOI8-R, IBM866 or
  // windows-1253 for a locale without a language. An ANSI code page (Ansi)
  // returns itself, one that does not fall back; so does any other code
  // page that does not fall back.
  [[nodiscard]] CodePage FallbackFor(std::string_view bytes) const;

 private:
  // For UTF-8, the Windows code page of the locale's language, empty where
  // the detector chooses; for an ANSI code page, its own name.
  std::optional<std::string> fallback_;
  std::string name_;
  std::string label_;
};

}  // namespace tessarin

#endif  // TESSARIN_CODE_PAGE_H_
