#include "tessarin/list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <cerrno>
#include <memory>
#include <new>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tessarin/errors.h"

namespace tessarin {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr int kMaxSymlinkDepth = 40;

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

Converter OpenConverter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status), &ucnv_close);
  if (U_FAILURE(status)) throw MakeEncodingError(name);
  return converter;
}

// Every byte sequence that does not decode becomes U+FFFD, whatever
// substitute the converter itself would pick.
void WriteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                               UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;
  *status = U_ZERO_ERROR;
  const UChar replacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

// A converter to Unicode that writes U+FFFD for what does not decode.
Converter OpenReplacingConverter(const char* name) {
  Converter converter = OpenConverter(name);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), WriteReplacementCharacter, nullptr, nullptr, nullptr,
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
// the same in a run of its own as it would in the whole text.
TextBuffer DecodeUtf8(std::string_view bytes) {
  Converter converter = OpenReplacingConverter("UTF-8");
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

// Returns whether `bytes` begin like a byte-order mark, which a reader would
// take for one and drop (U+FEFF in UTF-8, "яю" in windows-1251).
bool BeginsWithMark(std::string_view bytes) {
  return bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark) ||
         bytes.starts_with(kUtf8Mark);
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  [[nodiscard]] int get() const { return fd_; }
  // Returns 0, or the errno of a failed close.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }

 private:
  int fd_;
};

// Returns 0 once all of `bytes` is written, or the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Follows symbolic links to the path of the file they name, which need not
// exist yet.
fs::path FinalTarget(fs::path path) {
  std::error_code error;
  for (int depth = 0; depth < kMaxSymlinkDepth && fs::is_symlink(path, error); ++depth) {
    const fs::path link = fs::read_symlink(path, error);
    if (error) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Writes `bytes` straight into an existing file that is not a regular file
// (a device or a FIFO such as /dev/stdout), which cannot be replaced.
void WriteInPlace(const fs::path& shown, const fs::path& target, std::string_view bytes) {
  FileDescriptor file(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) throw MakeFileError(FileError::Kind::kCreate, shown, errno);
  int error = WriteAll(file.get(), bytes);
  if (error == 0) error = file.Close();
  if (error != 0) throw MakeFileError(FileError::Kind::kWrite, shown, error);
}

}  // namespace

TextBuffer DecodeListBytes(std::string_view bytes, const CodePage& code_page) {
  if (bytes.starts_with(kUtf16LeMark)) return DecodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with(kUtf16BeMark)) return DecodeUtf16(bytes.substr(2), true);
  if (bytes.starts_with(kUtf8Mark)) return DecodeUtf8(bytes.substr(3));
  if (code_page.IsUtf8()) return DecodeUtf8(bytes);
  return DecodeWith(code_page.name().c_str(), bytes);
}

std::string EncodeListText(const LinkList& list, const CodePage& code_page) {
  const std::u16string text = list.Text();
  auto bytes = EncodeExactly(code_page.name().c_str(), text);
  if (bytes && !BeginsWithMark(*bytes)) return *std::move(bytes);
  if ((bytes = EncodeExactly("UTF-8", text))) return std::string(kUtf8Mark) + *bytes;
  return EncodeUtf16Le(text);  // lone surrogates: only UTF-16 keeps them
}

ByteBuffer ReadListFile(const fs::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) throw MakeFileError(FileError::Kind::kOpen, path, errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw MakeFileError(FileError::Kind::kOpen, path, errno);
  if (S_ISDIR(status.st_mode)) throw MakeFileError(FileError::Kind::kOpen, path, EISDIR);
  if (!S_ISREG(status.st_mode)) {
    throw MakeFileError(FileError::Kind::kOpen, path, "Not a regular file");
  }
  ByteBuffer bytes;
  try {
    // The size is a hint: a file may grow while it is read, and some (those
    // under /proc) report none at all.
    bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
      if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
      const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw MakeFileError(FileError::Kind::kOpen, path, errno);
      }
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

void ReplaceFile(const fs::path& path, std::string_view bytes) {
  const fs::path target = FinalTarget(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    throw MakeFileError(FileError::Kind::kCreate, path, EISDIR);
  }
  if (exists && !S_ISREG(existing.st_mode)) return WriteInPlace(path, target, bytes);
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    throw MakeFileError(FileError::Kind::kCreate, path, errno);
  }

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string name = ".";  // a hidden name beside the target, unique by mkostemp
  name += target.filename().string();
  name += ".XXXXXX";
  std::string temporary = (folder / name).string();
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) throw MakeFileError(FileError::Kind::kCreate, path, errno);

  const auto fail = [&](FileError::Kind kind, int error) {
    file.Close();
    ::unlink(temporary.c_str());
    return MakeFileError(kind, path, error);
  };
  if (exists) {
    // Keep the owner where we may (as root) and the permission bits always.
    [[maybe_unused]] const int ignored = ::fchown(file.get(), existing.st_uid, existing.st_gid);
  }
  const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(file.get(), mode) != 0) throw fail(FileError::Kind::kCreate, errno);
  if (int error = WriteAll(file.get(), bytes)) throw fail(FileError::Kind::kWrite, error);
  if (::fsync(file.get()) != 0) throw fail(FileError::Kind::kWrite, errno);
  if (int error = file.Close()) throw fail(FileError::Kind::kWrite, error);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    throw fail(FileError::Kind::kCreate, errno);
  }
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());  // makes the rename itself durable
}

}  // namespace tessarin
