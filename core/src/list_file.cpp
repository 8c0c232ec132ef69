#include "tessarin/list_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "file_descriptor.h"
#include "tessarin/errors.h"

namespace tessarin {
namespace fs = std::filesystem;
using internal::FileDescriptor;
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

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
TextBuffer DecodeUtf8(std::string_view bytes, std::size_t* malformed_at = nullptr) {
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

TextBuffer DecodeUtf16(std::string_view bytes, bool big_endian) {
  TextBuffer text(bytes.size() / 2, u'\0');  // an odd last byte is ignored
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned first = data[2 * i];
    const unsigned second = data[2 * i + 1];
    text[i] = static_cast<char16_t>(big_endian ? (first << 8 | second) : (second << 8 | first));
  }
  return text;
}

// Leaves every character without a mapping an error that stops the
// conversion. ICU's own stop callback lets the default-ignorable ones (U+FEFF,
// U+200B, the variation selectors, ...) through, dropped from the output.
void StopAtUnmappable(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
                      UConverterCallbackReason, UErrorCode*) {}

// Returns the bytes of `text` in `converter_name`, or nothing when some
// character has no exact mapping there (look-alike mappings do not count).
std::optional<std::string> EncodeExactly(const char* converter_name, std::u16string_view text) {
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

std::string EncodeUtf16Le(std::u16string_view text) {
  std::string bytes(kUtf16LeMark);
  bytes.reserve(bytes.size() + 2 * text.size());
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Returns whether `at` is a place in `text` before the text's end, its first
// U+0000 (npos never is).
bool WithinText(std::u16string_view text, std::size_t at) {
  return at < text.size() && text.substr(0, at).find(u'\0') == std::u16string_view::npos;
}

// Returns whether `bytes` begin like a byte-order mark, which a reader would
// take for one and drop (U+FEFF in UTF-8, "яю" in windows-1251).
bool BeginsWithMark(std::string_view bytes) {
  return bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark) ||
         bytes.starts_with(kUtf8Mark);
}

}  // namespace

TextBuffer DecodeListBytes(std::string_view bytes, const CodePage& code_page,
                           std::optional<CodePage>* fallback) {
  if (fallback != nullptr) fallback->reset();
  if (bytes.starts_with(kUtf16LeMark)) return DecodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with(kUtf16BeMark)) return DecodeUtf16(bytes.substr(2), true);
  if (bytes.starts_with(kUtf8Mark)) return DecodeUtf8(bytes.substr(3));
  if (!code_page.IsUtf8()) return DecodeWith(code_page.name().c_str(), bytes);
  if (!code_page.FallsBack()) return DecodeUtf8(bytes);

  std::size_t malformed_at = 0;
  TextBuffer text = DecodeUtf8(bytes, &malformed_at);
  if (!WithinText(text, malformed_at)) return text;
  CodePage read_as = code_page.FallbackFor(bytes);
  text = DecodeWith(read_as.name().c_str(), bytes);
  if (fallback != nullptr) *fallback = std::move(read_as);
  return text;
}

std::string EncodeListText(const LinkList& list, const CodePage& code_page) {
  const std::u16string text = list.Text();
  auto bytes = EncodeExactly(code_page.name().c_str(), text);
  // Some converters drop characters without reporting them (CR, C1 controls
  // and U+FEFF in x11-compound-text, say): only bytes that read back as the
  // very same text count as exact.
  if (bytes && !BeginsWithMark(*bytes) &&
      std::u16string_view(DecodeListBytes(*bytes, code_page)) == text) {
    return *std::move(bytes);
  }
  if ((bytes = EncodeExactly("UTF-8", text))) return std::string(kUtf8Mark) + *bytes;
  return EncodeUtf16Le(text);  // lone surrogates: only UTF-16 keeps them
}

ssize_t ReadWaiting(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, -1) < 0 && errno != EINTR) return -1;
  }
}

ByteBuffer ReadListFile(const fs::path& path, ListSource source) {
  // Without O_NONBLOCK, opening a FIFO waits for its writer.
  const int wait = source == ListSource::kFileOrPipe ? 0 : O_NONBLOCK;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | wait));
  if (file.get() < 0) throw MakeFileError(FileError::Kind::kOpen, path, errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw MakeFileError(FileError::Kind::kOpen, path, errno);
  if (S_ISDIR(status.st_mode)) throw MakeFileError(FileError::Kind::kOpen, path, EISDIR);
  const bool pipe = S_ISFIFO(status.st_mode) && source == ListSource::kFileOrPipe;
  if (!S_ISREG(status.st_mode) && !pipe) {
    throw MakeFileError(FileError::Kind::kOpen, path, "Not a regular file");
  }
  // A regular file is read as it was when opened, even while it grows; only
  // the files of /proc and /sys, which report no size at all, and pipes are
  // read to their end.
  std::size_t limit = static_cast<std::size_t>(status.st_size);
  struct statfs system {};
  if (pipe || (limit == 0 && ::fstatfs(file.get(), &system) == 0 &&
               (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC))) {
    limit = SIZE_MAX;
  }
  ByteBuffer bytes;
  try {
    bytes.resize(std::min<std::size_t>(limit, static_cast<std::size_t>(status.st_size) + 1));
    std::size_t filled = 0;
    while (filled < limit) {
      if (filled == bytes.size()) {
        bytes.resize(std::min(limit, std::max<std::size_t>(4096, bytes.size() * 2)));
      }
      const ssize_t got = ReadWaiting(file.get(), bytes.data() + filled, bytes.size() - filled);
      if (got < 0) throw MakeFileError(FileError::Kind::kOpen, path, errno);
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
  } catch (const std::bad_alloc&) {
    throw MakeCapacityError(path);
  } catch (const std::length_error&) {
    throw MakeCapacityError(path);
  }
  return bytes;
}

}  // namespace tessarin
