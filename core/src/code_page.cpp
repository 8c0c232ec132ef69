#include "tessarin/code_page.h"

#include <langinfo.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <memory>

#include "tessarin/errors.h"

namespace tessarin {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kWestern = "windows-1252";

// The Windows code page of each language, by the language codes of locale
// names ("ru"), or by a language with its territory ("zh_CN") or its script
// ("sr@latin") where these decide.
constexpr struct {
  std::string_view page;
  std::string_view keys;  // separated by spaces
} kLanguagePages[] = {
    {"windows-1250", "pl cs sk hu sl hr ro sq bs sr@latin"},
    {"windows-1251", "ru uk be bg sr mk az@cyrillic"},
    {"windows-1252", "en de fr es it pt nl da sv no nb nn fi is fo ga gd cy br ca eu gl oc lb "
                     "fy rm wa"},
    {"windows-1253", "el"},
    {"windows-1254", "tr az"},
    {"windows-1255", "he iw"},
    {"windows-1256", "ar fa ur"},
    {"windows-1257", "et lv lt"},
    {"windows-1258", "vi"},
    {"windows-874", "th"},
    {"windows-932", "ja"},
    {"windows-936", "zh_CN zh_SG"},
    {"windows-949", "ko"},
    {"windows-950", "zh_TW zh_HK zh_MO"},
};

// The Windows code page for each name that ICU's character set detector
// gives. Its 8-bit recognisers name the ISO 8859 code page when the text has
// no byte from 0x80 to 0x9F, the range where the Windows code page adds its
// own characters; its multi-byte ones name the standard that the Windows
// code page extends. Names missing here (KOI8-R, UTF-16, EUC-JP, ...) are no
// Windows code page and never chosen.
constexpr struct {
  std::string_view detected;
  std::string_view page;
} kDetectedPages[] = {
    {"windows-1250", "windows-1250"}, {"ISO-8859-2", "windows-1250"},
    {"windows-1251", "windows-1251"}, {"windows-1252", "windows-1252"},
    {"ISO-8859-1", "windows-1252"},   {"windows-1253", "windows-1253"},
    {"ISO-8859-7", "windows-1253"},   {"windows-1254", "windows-1254"},
    {"ISO-8859-9", "windows-1254"},   {"windows-1255", "windows-1255"},
    {"ISO-8859-8", "windows-1255"},   {"ISO-8859-8-I", "windows-1255"},
    {"windows-1256", "windows-1256"}, {"Shift_JIS", "windows-932"},
    {"GB18030", "windows-936"},       {"EUC-KR", "windows-949"},
    {"Big5", "windows-950"},
};

// The least confidence (0 to 100) at which the detector's choice is taken.
// Its recognisers give 10 where they merely find nothing against the text
// (UTF-16 for any even number of bytes, the multi-byte ones for a few valid
// characters). The 8-bit ones give three times the percentage of the text's
// letter trigrams that are among the most frequent ones of their language:
// lines of real words in the right code page score 30 and more, the same
// lines read in a wrong one rarely above 15. 20 lies between.
constexpr int32_t kLeastConfidence = 20;

// ICU's detector looks at no more than the first 8 KiB of its input.
constexpr std::size_t kDetectorInput = 8192;

// Returns whether `key` is one of the space-separated words of `keys`.
bool HasKey(std::string_view keys, std::string_view key) {
  for (std::size_t start = 0; start <= keys.size();) {
    const std::size_t end = std::min(keys.find(' ', start), keys.size());
    if (keys.substr(start, end - start) == key) return true;
    start = end + 1;
  }
  return false;
}

// Returns the Windows code page of the language of `locale_name`
// ("language[_territory][.charset][@modifier]"), or nothing where there is
// none (C, POSIX, a language without an entry).
std::string_view LanguagePage(std::string_view locale_name) {
  const std::string_view language = locale_name.substr(0, locale_name.find_first_of("_.@"));
  if (language.empty()) return {};
  std::string_view territory;
  if (language.size() < locale_name.size() && locale_name[language.size()] == '_') {
    territory = locale_name.substr(language.size() + 1);
    territory = territory.substr(0, territory.find_first_of(".@"));
  }
  const std::size_t at = locale_name.find('@');
  const std::string_view modifier =
      at == std::string_view::npos ? std::string_view() : locale_name.substr(at + 1);
  const std::string keys[] = {std::string(language) + "_" + std::string(territory),
                              std::string(language) + "@" + std::string(modifier),
                              std::string(language)};
  for (const std::string& key : keys) {
    for (const auto& entry : kLanguagePages) {
      if (HasKey(entry.keys, key)) return entry.page;
    }
  }
  return {};
}

// Returns the name of the locale that sets the character type, as the
// environment gives it: "" where none is set.
std::string_view LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// Returns the lines of `bytes` that hold a byte from 0x80 up, as much of
// them as the detector looks at. ASCII reads the same in every code page it
// chooses from, so only these lines tell the code pages apart; in a list of
// links they are few, and the ASCII lines around them would drown them.
std::string NonAsciiLines(std::string_view bytes) {
  std::string sample;
  for (std::size_t start = 0; start < bytes.size() && sample.size() < kDetectorInput;) {
    const std::size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
    const std::string_view line = bytes.substr(start, end - start);
    if (std::any_of(line.begin(), line.end(), [](char byte) { return byte & 0x80; })) {
      sample.append(line).push_back('\n');
    }
    start = end + 1;
  }
  return sample;
}

// Returns the Windows code page that ICU's detector finds most likely for
// `bytes` and is confident of, else windows-1252.
std::string_view DetectedPage(std::string_view bytes) {
  const std::string sample = NonAsciiLines(bytes);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status),
                                                                      &ucsdet_close);
  ucsdet_setText(detector.get(), sample.data(), static_cast<int32_t>(sample.size()), &status);
  int32_t count = 0;
  const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
  if (U_FAILURE(status)) return kWestern;
  // The matches come most confident first.
  for (int32_t i = 0; i < count; ++i) {
    const std::string_view name = ucsdet_getName(matches[i], &status);
    const auto known = std::find_if(std::begin(kDetectedPages), std::end(kDetectedPages),
                                    [&](const auto& entry) { return entry.detected == name; });
    if (known == std::end(kDetectedPages)) continue;
    return ucsdet_getConfidence(matches[i], &status) >= kLeastConfidence ? known->page : kWestern;
  }
  return kWestern;
}

}  // namespace

CodePage::CodePage(std::string_view name) : label_(name) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
      label_.empty() ? nullptr : ucnv_open(label_.c_str(), &status), &ucnv_close);
  if (!converter || U_FAILURE(status)) {
    throw MakeEncodingError(label_);
  }
  name_ = ucnv_getName(converter.get(), &status);
}

CodePage CodePage::FromLocale() {
  std::setlocale(LC_CTYPE, "");
  return FromLocale(LocaleName(), nl_langinfo(CODESET));
}

CodePage CodePage::FromLocale(std::string_view locale_name, std::string_view charset) {
  try {
    CodePage locale(charset);
    if (locale.name() != "US-ASCII" && !locale.IsUtf8()) return locale;
  } catch (const EncodingError&) {
    // A character set ICU does not know: UTF-8, as for plain ASCII.
  }
  CodePage utf8(kUtf8);
  utf8.fallback_ = LanguagePage(locale_name);
  return utf8;
}

CodePage CodePage::FromEnvironment() {
  const char* named = std::getenv(kEncodingVariable);
  if (named != nullptr && *named != '\0') return CodePage(named);
  return FromLocale();
}

bool CodePage::IsUtf8() const { return name_ == kUtf8; }

CodePage CodePage::FallbackFor(std::string_view bytes) const {
  if (!fallback_) return *this;
  return CodePage(fallback_->empty() ? DetectedPage(bytes) : *fallback_);
}

}  // namespace tessarin
