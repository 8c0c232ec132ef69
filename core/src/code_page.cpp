#include "tessarin/code_page.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <span>
#include <utility>

#include "tessarin/errors.h"
#include "text_services.h"
#include "utf16.h"

namespace tessarin {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";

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

// The code pages that read the same language in other ways: a list in one
// of them is read in the one whose reading is the most plausible (see
// MostPlausiblePage), the language's Windows code page on a tie.
constexpr struct {
  std::string_view page;
  std::array<std::string_view, 2> siblings;
} kSiblingPages[] = {
    {"windows-1251", {"KOI8-R", "IBM866"}},
};

// The readings weighed against the detector's choice where no language
// names the code page: the Cyrillic code pages, of which the detector is
// rarely sure for a short list, and Greek, whose lower-case letters the
// Cyrillic pages read as Cyrillic lower-case letters too and which its
// accented letters then tell apart.
constexpr std::string_view kUndetectedPages[] = {"windows-1251", "KOI8-R", "IBM866",
                                                 "windows-1253"};

// How many bytes of a list's lines that are not ASCII are weighed.
constexpr std::size_t kSampleSize = 8192;

// Returns the lines of `bytes` that hold a byte from 0x80 up, each followed
// by a line feed, up to kSampleSize bytes. ASCII reads the same in every
// code page weighed, so only these lines tell the code pages apart; in a
// list of links they are few, and the ASCII lines around them would drown
// them.
std::string NonAsciiLines(std::string_view bytes) {
  std::string sample;
  for (std::size_t start = 0; start < bytes.size() && sample.size() < kSampleSize;) {
    const std::size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
    const std::string_view line = bytes.substr(start, end - start);
    if (std::any_of(line.begin(), line.end(), [](char byte) { return byte & 0x80; })) {
      sample.append(line.substr(0, kSampleSize - sample.size())).push_back('\n');
    }
    start = end + 1;
  }
  return sample;
}

// The writing system of a letter, told by its Unicode block: enough to see
// a word that mixes two, as a list read in the wrong code page does.
enum class Script { kLatin, kGreek, kCyrillic, kHebrew, kArabic, kThai, kEastAsian, kOther };

Script ScriptOf(char32_t c) {
  static constexpr struct {
    char32_t first;
    char32_t last;
    Script script;
  } kBlocks[] = {
      {0x0041, 0x005A, Script::kLatin},     {0x0061, 0x007A, Script::kLatin},
      {0x00C0, 0x024F, Script::kLatin},     {0x1E00, 0x1EFF, Script::kLatin},
      {0x0370, 0x03FF, Script::kGreek},     {0x1F00, 0x1FFF, Script::kGreek},
      {0x0400, 0x052F, Script::kCyrillic},  {0x0590, 0x05FF, Script::kHebrew},
      {0xFB1D, 0xFB4F, Script::kHebrew},    {0x0600, 0x06FF, Script::kArabic},
      {0x0750, 0x077F, Script::kArabic},    {0xFB50, 0xFDFF, Script::kArabic},
      {0xFE70, 0xFEFF, Script::kArabic},    {0x0E00, 0x0E7F, Script::kThai},
      {0x1100, 0x11FF, Script::kEastAsian}, {0x3040, 0x30FF, Script::kEastAsian},
      {0x3130, 0x318F, Script::kEastAsian}, {0x3400, 0x4DBF, Script::kEastAsian},
      {0x4E00, 0x9FFF, Script::kEastAsian}, {0xAC00, 0xD7AF, Script::kEastAsian},
      {0xF900, 0xFAFF, Script::kEastAsian}, {0xFF66, 0xFFDC, Script::kEastAsian},
  };
  for (const auto& block : kBlocks) {
    if (c >= block.first && c <= block.last) return block.script;
  }
  return Script::kOther;
}

// Returns whether `c` is a combining mark that belongs to the letter before
// it: the accents of Vietnamese, the points of Hebrew and Arabic, the vowel
// signs of Thai, the voicing marks of Japanese.
bool IsCombiningMark(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kMarks[] = {
      {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05C7}, {0x0610, 0x061A},
      {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06ED}, {0x0E31, 0x0E31},
      {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x3099, 0x309A},
  };
  return std::any_of(std::begin(kMarks), std::end(kMarks),
                     [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// Returns whether `c` is a letter that lower-casing changes.
bool IsUpperCase(char32_t c) {
  if (c > 0xFFFF) return false;
  char16_t unit = static_cast<char16_t>(c);
  internal::LowerCaseInPlace(&unit, 1);
  return unit != c;
}

// How a text reads as lines of host names: its characters beyond ASCII that
// stand in plausible words, and the others.
struct Plausibility {
  std::size_t plausible = 0;
  std::size_t implausible = 0;

  [[nodiscard]] std::ptrdiff_t Score() const {
    return static_cast<std::ptrdiff_t>(plausible) - static_cast<std::ptrdiff_t>(implausible);
  }
};

// Weighs the word `word` (letters, digits and marks) into `plausibility`: a
// word is plausible when its letters are of one script, none but the first
// is upper case (host names are lower case), and, in Latin, some are ASCII
// (a Western word has accents here and there; a word of none but accented
// letters is another script read as windows-1252). Greek's final sigma ends
// a word: Russian in windows-1251 read as windows-1253 has it for every "т".
// Each of its characters beyond ASCII counts.
void WeighWord(std::u16string_view word, Plausibility& plausibility) {
  constexpr char32_t kFinalSigma = 0x03C2;
  std::size_t beyond_ascii = 0;
  std::size_t letters = 0;
  bool ascii_letter = false;
  bool plausible = true;
  bool after_final_sigma = false;
  std::optional<Script> script;
  for (std::size_t at = 0; at < word.size();) {
    const char32_t c = internal::NextCodePoint(word, at);
    if (c >= 0x80) ++beyond_ascii;
    if (IsCombiningMark(c) || (c >= '0' && c <= '9')) continue;
    ascii_letter = ascii_letter || c < 0x80;
    if (script && *script != ScriptOf(c)) plausible = false;
    script = ScriptOf(c);
    if (letters++ > 0 && IsUpperCase(c)) plausible = false;
    if (after_final_sigma) plausible = false;
    after_final_sigma = c == kFinalSigma;
  }
  if (script == Script::kLatin && !ascii_letter) plausible = false;
  (plausible ? plausibility.plausible : plausibility.implausible) += beyond_ascii;
}

// Returns how plausible `text` is as lines of host names: every character
// beyond ASCII outside a word (a symbol, a box-drawing line, U+FFFD) counts
// against it.
Plausibility PlausibilityOf(std::u16string_view text) {
  Plausibility plausibility;
  const auto in_word = [](char32_t c) {
    return internal::IsLetterDigitOrMark(c) || IsCombiningMark(c);
  };
  std::size_t word_start = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const char32_t c = internal::NextCodePoint(text, at);
    if (in_word(c)) continue;
    WeighWord(text.substr(word_start, start - word_start), plausibility);
    if (c >= 0x80) ++plausibility.implausible;
    word_start = at;
  }
  WeighWord(text.substr(word_start), plausibility);
  return plausibility;
}

// Returns the page of `first` and `others` (names CodePage takes) in which
// `sample` reads the most plausibly: another replaces `first` only where its
// reading scores higher and no more than a quarter of its characters beyond
// ASCII are implausible; an earlier page wins a tie.
std::string_view MostPlausiblePage(std::string_view sample, std::string_view first,
                                   std::span<const std::string_view> others) {
  const auto plausibility = [sample](std::string_view page) {
    return PlausibilityOf(internal::Decode(CodePage(page).name(), sample));
  };
  std::string_view best = first;
  std::ptrdiff_t best_score = plausibility(first).Score();
  for (const std::string_view page : others) {
    const Plausibility reading = plausibility(page);
    if (reading.Score() > best_score && reading.plausible >= 3 * reading.implausible) {
      best = page;
      best_score = reading.Score();
    }
  }
  return best;
}

}  // namespace

CodePage::CodePage(std::string_view name) : label_(name) {
  std::optional<std::string> canonical = internal::CanonicalPageName(label_);
  if (!canonical) throw MakeEncodingError(label_);
  name_ = *std::move(canonical);
}

CodePage CodePage::FromLocale() {
  const internal::UserLocale locale = internal::CurrentUserLocale();
  CodePage page = FromLocale(locale.name, locale.charset);
  return locale.ansi_code_page && !page.IsUtf8() ? Ansi(page.label()) : page;
}

CodePage CodePage::Ansi(std::string_view name) {
  CodePage ansi(name);
  if (!ansi.IsUtf8()) ansi.fallback_ = ansi.name_;
  return ansi;
}

CodePage CodePage::FromLocale(std::string_view locale_name, std::string_view charset) {
  try {
    CodePage locale(charset);
    if (locale.name() != "US-ASCII" && !locale.IsUtf8()) return locale;
  } catch (const EncodingError&) {
    // A character set the platform does not know: UTF-8, as for plain ASCII.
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
  if (!IsUtf8()) return CodePage(label_);  // an ANSI code page: itself, falling back no more
  const std::string sample = NonAsciiLines(bytes);
  if (fallback_->empty()) {
    const std::string detected = internal::DetectedWindowsPage(sample);
    return CodePage(MostPlausiblePage(sample, detected, kUndetectedPages));
  }
  for (const auto& entry : kSiblingPages) {
    if (entry.page == *fallback_) {
      return CodePage(MostPlausiblePage(sample, entry.page, entry.siblings));
    }
  }
  return CodePage(*fallback_);
}

}  // namespace tessarin
