#include "tessarin/code_page.h"

#include <langinfo.h>
#include <unicode/ucnv.h>

#include <clocale>
#include <memory>

#include "tessarin/errors.h"

namespace tessarin {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";

}  // namespace

CodePage::CodePage(std::string_view name) {
  const std::string wanted(name);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
      wanted.empty() ? nullptr : ucnv_open(wanted.c_str(), &status), &ucnv_close);
  if (!converter || U_FAILURE(status)) {
    throw MakeEncodingError(wanted);
  }
  name_ = ucnv_getName(converter.get(), &status);
}

CodePage CodePage::FromLocale() {
  std::setlocale(LC_CTYPE, "");
  try {
    CodePage locale(nl_langinfo(CODESET));
    if (locale.name() != "US-ASCII") return locale;
  } catch (const EncodingError&) {
    // A character set ICU does not know: fall through to UTF-8.
  }
  return CodePage(kUtf8);
}

bool CodePage::IsUtf8() const { return name_ == kUtf8; }

}  // namespace tessarin
