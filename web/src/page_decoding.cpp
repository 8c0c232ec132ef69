#include "page_decoding.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "tessarin/ascii.h"
#include "tessarin/code_page.h"
#include "tessarin/errors.h"
#include "tessarin/web/charset_sniff.h"
#include "text_services.h"
#include "utf16.h"
#include "utf8_decoding.h"

namespace tessarin::web::internal {
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The code page a label of the HTML encodings names, where it differs from
// what the platform makes of it: Latin-1 and ASCII labels mean windows-1252
// in pages.
std::string PageLabel(std::string label) {
  static constexpr std::string_view kWindows1252[] = {
      "ascii",           "us-ascii",   "iso-8859-1",  "iso8859-1",      "iso88591",
      "iso_8859-1",      "latin1",     "l1",          "cp819",          "ibm819",
      "iso_8859-1:1987", "iso-ir-100", "csisolatin1", "ansi_x3.4-1968", "x-cp1252"};
  if (std::ranges::find(kWindows1252, label) != std::end(kWindows1252)) return "windows-1252";
  return label;
}

// Returns whether a label names UTF-16, and which byte order: big-endian
// for the labels of UTF-16BE, little-endian for the others.
std::optional<bool> Utf16BigEndian(std::string_view label) {
  if (label == "utf-16be" || label == "unicodefffe") return true;
  if (label == "utf-16" || label == "utf-16le" || label == "unicode" || label == "ucs-2" ||
      label == "unicodefeff" || label == "csunicode" || label == "iso-10646-ucs-2") {
    return false;
  }
  return std::nullopt;
}

std::optional<CodePage> KnownCodePage(const std::string& label) {
  if (label.empty()) return std::nullopt;
  try {
    return CodePage(PageLabel(label));
  } catch (const EncodingError&) {
    return std::nullopt;
  }
}

// Returns `bytes` decoded as UTF-8, alike on every platform; ASCII, as most
// pages are, reads as itself.
TextBuffer DecodeUtf8Page(std::string_view bytes) {
  if (IsAscii(bytes)) return TextBuffer(bytes.begin(), bytes.end());
  return ::tessarin::internal::DecodeListUtf8(bytes);
}

}  // namespace

ContentType ParseContentType(std::string_view content_type) {
  constexpr std::string_view kBlanks = " \t";
  const std::size_t semicolon = content_type.find(';');
  ContentType type;
  type.media_type = AsciiLowered(TrimAscii(content_type.substr(0, semicolon), kBlanks));
  for (std::size_t at = semicolon; at != std::string_view::npos && type.charset.empty();) {
    const std::size_t end = content_type.find(';', at + 1);
    const std::string_view parameter =
        TrimAscii(content_type.substr(at + 1, end - at - 1), kBlanks);
    if (StartsWithIgnoringAsciiCase(parameter, "charset=")) {
      type.charset = AsciiLowered(TrimAscii(parameter.substr(8), "\"' \t"));
    }
    at = end;
  }
  return type;
}

bool IsHtml(std::string_view media_type) {
  return media_type == "text/html" || media_type == "application/xhtml+xml";
}

bool IsAscii(std::string_view bytes) {
  unsigned char seen = 0;  // in one pass without branches, which compilers vectorise
  for (const char byte : bytes) seen |= static_cast<unsigned char>(byte);
  return seen < 0x80;
}

TextBuffer DecodePage(std::string_view body, const std::string& charset) {
  using ::tessarin::internal::DecodeUtf16Bytes;
  if (body.starts_with(kUtf16LeMark)) return DecodeUtf16Bytes(body.substr(2), false);
  if (body.starts_with(kUtf16BeMark)) return DecodeUtf16Bytes(body.substr(2), true);
  if (body.starts_with(kUtf8Mark)) return DecodeUtf8Page(body.substr(3));
  // UTF-16 is no code page of every platform: it is read here instead.
  if (const std::optional<bool> big_endian = Utf16BigEndian(charset)) {
    return DecodeUtf16Bytes(body, *big_endian);
  }
  std::optional<CodePage> page = KnownCodePage(charset);
  if (!page) page = KnownCodePage(SniffMetaCharset(body).value_or(""));
  if (!page || page->IsUtf8()) return DecodeUtf8Page(body);
  return ::tessarin::internal::Decode(page->name(), body);
}

}  // namespace tessarin::web::internal
