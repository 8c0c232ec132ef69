#include "tessarin/list_file.h"

#include <algorithm>
#include <optional>

#include "first_touch.h"
#include "grains.h"
#include "list_decoding.h"
#include "parallel.h"
#include "text_services.h"
#include "utf16.h"

namespace tessarin {
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Returns `text` in UTF-16 after its byte-order mark, every code unit as it
// is (lone surrogates too).
std::string EncodeUtf16(std::u16string_view text, bool big_endian) {
  std::string bytes(big_endian ? kUtf16BeMark : kUtf16LeMark);
  bytes.reserve(bytes.size() + 2 * text.size());
  for (const char16_t unit : text) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    bytes.push_back(big_endian ? high : low);
    bytes.push_back(big_endian ? low : high);
  }
  return bytes;
}

// Returns whether a list saved in `code_page` is UTF-16 big-endian (false:
// little-endian), when the code page is UTF-16: UTF-16BE and its aliases are
// big-endian, UTF-16LE and plain UTF-16 little-endian, as Windows writes it.
std::optional<bool> Utf16BigEndian(const CodePage& code_page) {
  const std::string& name = code_page.name();  // "UTF-16BE,version=1" and the like too
  if (name.starts_with("UTF-16BE")) return true;
  if (name.starts_with("UTF-16")) return false;
  return std::nullopt;
}

// Returns whether `bytes` begin like a byte-order mark, which a reader would
// take for one and drop (U+FEFF in UTF-8, "яю" in windows-1251).
bool BeginsWithMark(std::string_view bytes) {
  return bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark) ||
         bytes.starts_with(kUtf8Mark);
}

// How the bytes of a list file are read: by their byte-order mark, else in
// the code page.
struct ListEncoding {
  enum class Kind {
    kUtf16LittleEndian,
    kUtf16BigEndian,
    kUtf8,
    kUtf8FallingBack,  // UTF-8 where the bytes are, else the code page's fallback
    kCodePage,
  };
  Kind kind;
  std::size_t mark_size = 0;  // the bytes of the mark, skipped
};

ListEncoding EncodingOf(std::string_view bytes, const CodePage& code_page) {
  using Kind = ListEncoding::Kind;
  if (bytes.starts_with(kUtf16LeMark)) return {Kind::kUtf16LittleEndian, kUtf16LeMark.size()};
  if (bytes.starts_with(kUtf16BeMark)) return {Kind::kUtf16BigEndian, kUtf16BeMark.size()};
  if (bytes.starts_with(kUtf8Mark)) return {Kind::kUtf8, kUtf8Mark.size()};
  if (code_page.FallsBack()) return {Kind::kUtf8FallingBack};
  return {code_page.IsUtf8() ? Kind::kUtf8 : Kind::kCodePage};
}

// Returns whether the bytes of a list file with `tally` of their bytes
// before the text's end are UTF-8, for a code page that falls back: valid
// UTF-8, or damaged UTF-8, whose few malformed sequences are no more than
// its well-formed ones beyond ASCII. A list in an 8-bit or East Asian code
// page makes a malformed sequence of nearly every character beyond ASCII.
// Plain ASCII is UTF-8 too.
bool IsUtf8List(const internal::Utf8Tally& tally) { return tally.malformed <= tally.multibyte; }

// Returns the code page that the bytes of a list file, read in `code_page`
// that falls back, are read in instead of UTF-8, with `tally` of their bytes
// before the text's end; nothing where they are read as UTF-8. Sets
// `*reading`, when given, to say which, where that is not `code_page`.
std::optional<CodePage> FallbackReading(std::string_view bytes, const internal::Utf8Tally& tally,
                                        const CodePage& code_page, ListReading* reading) {
  if (IsUtf8List(tally)) {
    if (reading != nullptr) {
      reading->malformed_bytes = tally.malformed_bytes;
      // ASCII alone reads the same in an ANSI code page: nothing to tell.
      if (!code_page.IsUtf8() && tally.multibyte > 0) reading->utf8_instead_of = code_page;
    }
    return std::nullopt;
  }
  CodePage read_as = code_page.FallbackFor(bytes);
  if (reading != nullptr && read_as.name() != code_page.name()) reading->fallback = read_as;
  return read_as;
}

// Returns `bytes` decoded in `page` as internal::Decode decodes them: a code
// page that maps each byte by itself through a table of its 256 characters,
// in pieces on up to `threads` threads; any other on one thread.
TextBuffer DecodeInPage(const CodePage& page, std::string_view bytes, unsigned threads) {
  if (bytes.size() < internal::ListDecoding::kSmallestPiece ||
      !internal::IsSingleBytePage(page.name())) {
    return internal::Decode(page.name(), bytes);
  }
  // Each byte is one character of its own: the 256 bytes decoded together
  // are the table.
  std::string every_byte(256, '\0');
  for (std::size_t b = 0; b < every_byte.size(); ++b) every_byte[b] = static_cast<char>(b);
  const TextBuffer table = internal::Decode(page.name(), every_byte);
  if (table.size() != every_byte.size()) return internal::Decode(page.name(), bytes);
  TextBuffer text;
  {
    const internal::FirstTouchOnThreads touch(threads);
    text.assign(bytes.size(), u'\0');
  }
  internal::ParallelFor(
      bytes.size(), internal::ListDecoding::kSmallestPiece, internal::kCodePageGrainBytes, threads,
      [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
          text[i] = table[static_cast<unsigned char>(bytes[i])];
        }
      },
      {});
  return text;
}

// The start of the bytes of a site list of `links`, with the room they
// take: a million links or more are written with no copies as they grow.
std::string SiteListRoom(const StringList& links) {
  std::size_t size = kUtf8Mark.size();
  for (const std::string_view link : links) size += link.size() + 2;
  std::string bytes;
  bytes.reserve(size);
  bytes += kUtf8Mark;
  return bytes;
}

}  // namespace

TextBuffer DecodeListBytes(std::string_view bytes, const CodePage& code_page,
                           ListReading* reading) {
  if (reading != nullptr) *reading = ListReading();
  const ListEncoding encoding = EncodingOf(bytes, code_page);
  const std::string_view rest = bytes.substr(encoding.mark_size);
  switch (encoding.kind) {
    case ListEncoding::Kind::kUtf16LittleEndian:
      return internal::DecodeUtf16Bytes(rest, false);
    case ListEncoding::Kind::kUtf16BigEndian:
      return internal::DecodeUtf16Bytes(rest, true);
    case ListEncoding::Kind::kUtf8:
      return internal::DecodeListUtf8(rest);
    case ListEncoding::Kind::kCodePage:
      return internal::Decode(code_page.name(), rest);
    case ListEncoding::Kind::kUtf8FallingBack:
      break;
  }
  internal::Utf8Tally tally;
  TextBuffer text = internal::DecodeListUtf8(bytes, &tally);
  if (const std::optional<CodePage> read_as = FallbackReading(bytes, tally, code_page, reading)) {
    return internal::Decode(read_as->name(), bytes);
  }
  return text;
}

std::string SiteListBytes(const StringList& links) {
  std::string bytes = SiteListRoom(links);
  for (const std::string_view link : links) (bytes += link) += "\r\n";
  return bytes;
}

std::string SiteListBytes(StringList&& links) {
  std::string bytes = SiteListRoom(links);
  links.Drain([&](std::string_view link) { (bytes += link) += "\r\n"; });
  return bytes;
}

LinkList DecodeList(std::string_view bytes, const CodePage& code_page, ListReading* reading,
                    unsigned threads) {
  using Kind = ListEncoding::Kind;
  if (reading != nullptr) *reading = ListReading();
  const ListEncoding encoding = EncodingOf(bytes, code_page);
  const std::string_view rest = bytes.substr(encoding.mark_size);
  // A few pieces a thread, for the threads that finish early to take over.
  const std::size_t piece_size =
      std::max(internal::ListDecoding::kSmallestPiece,
               rest.size() / (8 * std::size_t{internal::ThreadsToUse(threads)}));
  // The code pages of one byte a character decode on all threads, the others
  // on one; the text's lines are found on all.
  const auto decoded_in = [&](const CodePage& page) {
    return internal::ListDecoding::Split(DecodeInPage(page, rest, threads), threads, piece_size);
  };
  if (encoding.kind == Kind::kCodePage) return decoded_in(code_page);
  internal::Utf8Tally tally;
  const internal::PieceEncoding piece_encoding =
      encoding.kind == Kind::kUtf16LittleEndian ? internal::PieceEncoding::kUtf16LittleEndian
      : encoding.kind == Kind::kUtf16BigEndian  ? internal::PieceEncoding::kUtf16BigEndian
                                                : internal::PieceEncoding::kUtf8;
  LinkList list =
      internal::ListDecoding::Decode(rest, piece_encoding, threads, piece_size, &tally);
  if (encoding.kind == Kind::kUtf8FallingBack) {
    if (const std::optional<CodePage> read_as = FallbackReading(rest, tally, code_page, reading)) {
      return decoded_in(*read_as);
    }
  }
  return list;
}

std::string EncodeListText(const LinkList& list, const CodePage& code_page) {
  const std::u16string text = list.Text();
  // With its mark, which any reader takes, whatever code page it is given.
  if (const std::optional<bool> big_endian = Utf16BigEndian(code_page)) {
    return EncodeUtf16(text, *big_endian);
  }
  auto bytes = internal::EncodeExactly(code_page.name(), text);
  // Some converters drop characters without reporting them (CR, C1 controls
  // and U+FEFF in x11-compound-text, say): only bytes that read back as the
  // very same text count as exact.
  if (bytes && !BeginsWithMark(*bytes) &&
      std::u16string_view(DecodeListBytes(*bytes, code_page)) == text) {
    return *std::move(bytes);
  }
  if ((bytes = internal::EncodeExactly("UTF-8", text))) return std::string(kUtf8Mark) + *bytes;
  return EncodeUtf16(text, false);  // lone surrogates: only UTF-16 keeps them
}

}  // namespace tessarin
