// The text services on Linux: ICU for case, character classes, code pages,
// character set detection and IDNA; libpsl's built-in public suffix list for
// registrable domains; the C library for the locale.
#include "text_services.h"

#include <langinfo.h>
#include <libpsl.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucsdet.h>
#include <unicode/uidna.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tessarin/errors.h"

namespace tessarin::internal {
namespace {

constexpr std::string_view kWestern = "windows-1252";

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

Converter OpenConverter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status), &ucnv_close);
  if (U_FAILURE(status)) throw MakeEncodingError(name);
  return converter;
}

// Where the first byte sequence that did not decode went in the output.
struct Malformed {
  const UChar* first = nullptr;
};

// Every byte sequence that does not decode becomes U+FFFD, whatever
// substitute the converter itself would pick. `context`, when set, is the
// Malformed that records the first.
void WriteReplacementCharacter(const void* context, UConverterToUnicodeArgs* args, const char*,
                               int32_t, UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;
  auto* malformed = static_cast<Malformed*>(const_cast<void*>(context));
  if (malformed != nullptr && malformed->first == nullptr) malformed->first = args->target;
  *status = U_ZERO_ERROR;
  const UChar replacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

// A converter to Unicode that writes U+FFFD for what does not decode, and
// records the first such place in `malformed` when given.
Converter OpenReplacingConverter(const char* name, Malformed* malformed = nullptr) {
  Converter converter = OpenConverter(name);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), WriteReplacementCharacter, malformed, nullptr, nullptr,
                      &status);
  return converter;
}

TextBuffer DecodeWith(const char* converter_name, std::string_view bytes) {
  Converter converter = OpenReplacingConverter(converter_name);
  UErrorCode status = U_ZERO_ERROR;
  // One byte never gives more than one code unit in the encodings in use;
  // the loop below grows the buffer for any that does.
  TextBuffer text(bytes.size() + 1, u'\0');
  const char* source = bytes.data();
  std::size_t written = 0;
  for (;;) {
    status = U_ZERO_ERROR;
    UChar* target = text.data() + written;
    ucnv_toUnicode(converter.get(), &target, text.data() + text.size(), &source,
                   bytes.data() + bytes.size(), nullptr, true, &status);
    written = static_cast<std::size_t>(target - text.data());
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    text.resize(text.size() * 2);
  }
  text.resize(written);
  return text;
}

// UTF-8 with a fast lane for ASCII, which makes up most of a list of links.
// The converter only sees the runs of bytes from 0x80 up; an ASCII byte is
// never part of a longer sequence, so a sequence cut short by one decodes
// the same in a run of its own as it would in the whole text. Sets
// `*malformed_at`, when given, to the place in the text of the first U+FFFD
// that stands for malformed bytes, or to npos.
TextBuffer DecodeUtf8WithAsciiLane(std::string_view bytes, std::size_t* malformed_at) {
  Malformed malformed;
  Converter converter = OpenReplacingConverter("UTF-8", malformed_at ? &malformed : nullptr);
  TextBuffer text(bytes.size(), u'\0');  // a byte never gives more than one unit
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  char16_t* out = text.data();
  std::size_t at = 0;
  while (at < size) {
#if defined(__SSE2__)
    for (; at + 16 <= size; at += 16, out += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
      if (_mm_movemask_epi8(chunk) != 0) break;  // a byte from 0x80 up
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, _mm_setzero_si128()));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                       _mm_unpackhi_epi8(chunk, _mm_setzero_si128()));
    }
#endif
    for (; at < size && in[at] < 0x80; ++at) *out++ = in[at];
    std::size_t run_end = at;
    while (run_end < size && in[run_end] >= 0x80) ++run_end;
    if (run_end == at) continue;
    const char* source = bytes.data() + at;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &out, text.data() + text.size(), &source,
                   bytes.data() + run_end, nullptr, true, &status);
    at = run_end;
  }
  if (malformed_at != nullptr) {
    *malformed_at = malformed.first == nullptr
                        ? std::u16string_view::npos
                        : static_cast<std::size_t>(malformed.first - text.data());
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

// Leaves every character without a mapping an error that stops the
// conversion. ICU's own stop callback lets the default-ignorable ones (U+FEFF,
// U+200B, the variation selectors, ...) through, dropped from the output.
void StopAtUnmappable(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
                      UConverterCallbackReason, UErrorCode*) {}

// Returns the bytes of `text` in `converter_name`, or nothing when some
// character has no exact mapping there (look-alike mappings do not count).
std::optional<std::string> EncodeWith(const char* converter_name, std::u16string_view text) {
  Converter converter = OpenConverter(converter_name);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter.get(), StopAtUnmappable, nullptr, nullptr, nullptr,
                        &status);
  ucnv_setFallback(converter.get(), false);
  std::string bytes(text.size() + 16, '\0');
  const UChar* source = text.data();
  std::size_t written = 0;
  for (;;) {
    status = U_ZERO_ERROR;
    char* target = bytes.data() + written;
    ucnv_fromUnicode(converter.get(), &target, bytes.data() + bytes.size(), &source,
                     text.data() + text.size(), nullptr, true, &status);
    written = static_cast<std::size_t>(target - bytes.data());
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    bytes.resize(bytes.size() * 2);
  }
  if (U_FAILURE(status)) return std::nullopt;
  bytes.resize(written);
  return bytes;
}

// The Windows code page for each name that ICU's character set detector
// gives. Its 8-bit recognisers name the ISO 8859 code page when the text has
// no byte from 0x80 to 0x9F, the range where the Windows code page adds its
// own characters; its multi-byte ones name the standard that the Windows
// code page extends. Names missing here (KOI8-R, UTF-16, EUC-JP, ...) are no
// Windows code page and never the detector's choice; KOI8-R and IBM866 may
// still read a list more plausibly than the choice (CodePage::FallbackFor).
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

// Returns the name of the locale that sets the character type, as the
// environment gives it: "" where none is set.
std::string_view LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// Returns the Windows code page that ICU's detector finds most likely for
// `sample` and is confident of, else windows-1252.
std::string_view DetectedPage(std::string_view sample) {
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

const UIDNA* Uts46() {
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    return uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                           &status);
  }();
  return idna;
}

}  // namespace

void LowerCaseInPlace(char16_t* text, std::size_t length) {
  for (char16_t& unit : std::span(text, length)) {
    const UChar32 lower = u_tolower(unit);
    if (lower <= 0xFFFF) unit = static_cast<char16_t>(lower);
  }
}

bool IsLetterDigitOrMark(char32_t c) {
  const auto code_point = static_cast<UChar32>(c);
  return u_isalnum(code_point) || (U_GET_GC_MASK(code_point) & U_GC_M_MASK) != 0;
}

std::optional<std::string> CanonicalPageName(std::string_view name) {
  const std::string label(name);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
      label.empty() ? nullptr : ucnv_open(label.c_str(), &status), &ucnv_close);
  if (!converter || U_FAILURE(status)) return std::nullopt;
  return std::string(ucnv_getName(converter.get(), &status));
}

UserLocale CurrentUserLocale() {
  std::setlocale(LC_CTYPE, "");
  return {std::string(LocaleName()), nl_langinfo(CODESET)};
}

std::string DetectedWindowsPage(std::string_view sample) {
  return std::string(DetectedPage(sample));
}

TextBuffer Decode(const std::string& page, std::string_view bytes) {
  return DecodeWith(page.c_str(), bytes);
}

bool IsSingleBytePage(const std::string& page) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
      ucnv_open(page.c_str(), &status), &ucnv_close);
  if (!converter || U_FAILURE(status)) return false;
  const UConverterType type = ucnv_getType(converter.get());
  return type == UCNV_SBCS || type == UCNV_LATIN_1 || type == UCNV_US_ASCII;
}

TextBuffer DecodeUtf8(std::string_view bytes, std::size_t* malformed_at) {
  return DecodeUtf8WithAsciiLane(bytes, malformed_at);
}

std::optional<std::string> EncodeExactly(const std::string& page, std::u16string_view text) {
  return EncodeWith(page.c_str(), text);
}

std::u16string IdnaConvert(std::u16string_view host, bool to_ascii) {
  if (Uts46() == nullptr) return {};
  const auto convert = to_ascii ? uidna_nameToASCII : uidna_nameToUnicode;
  std::u16string other(host.size() * 2 + 16, u'\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length =
        convert(Uts46(), host.data(), static_cast<std::int32_t>(host.size()), other.data(),
                static_cast<std::int32_t>(other.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      other.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status) || info.errors != 0) return {};
    other.resize(static_cast<std::size_t>(length));
    return other;
  }
}

std::u16string_view RegistrableDomain(std::u16string_view host) {
  std::string utf8;
  icu::UnicodeString(host.data(), static_cast<std::int32_t>(host.size())).toUTF8String(utf8);
  const char* domain = psl_registrable_domain(psl_builtin(), utf8.c_str());
  if (domain == nullptr || *domain == '\0') return {};
  // The domain is a tail of the name that begins after a dot: as many dots
  // lead up to it in the host as in its UTF-8 bytes.
  const auto dots = std::count(utf8.c_str(), domain, '.');
  std::size_t start = 0;
  for (std::ptrdiff_t k = 0; k < dots; ++k) start = host.find(u'.', start) + 1;
  return host.substr(start);
}

}  // namespace tessarin::internal
