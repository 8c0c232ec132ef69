#include "tessarin/code_page.h"

#include <algorithm>
#include <cstdlib>

#include "tessarin/errors.h"
#include "text_services.h"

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

}  // namespace

CodePage::CodePage(std::string_view name) : label_(name) {
  std::optional<std::string> canonical = internal::CanonicalPageName(label_);
  if (!canonical) throw MakeEncodingError(label_);
  name_ = *std::move(canonical);
}

CodePage CodePage::FromLocale() {
  const internal::UserLocale locale = internal::CurrentUserLocale();
  return FromLocale(locale.name, locale.charset);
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
  return CodePage(fallback_->empty() ? internal::DetectedWindowsPage(bytes) : *fallback_);
}

}  // namespace tessarin
