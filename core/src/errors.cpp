/*
 * Makes the exceptions and texts that tell a user what went wrong with a file, an encoding or the
 * size of the lists. A path passes through AbsoluteText and QuotedName, a system error through
 * SystemErrorReason and WithoutFinalPeriod, and Text then sets both into a message. The makers
 * return the exception and leave the throwing to their caller. ShownText stands apart: it adds no
 * quotes and only makes visible what a terminal or window would act on or could not show.
 */
#include "tessarin/errors.h"

#include <cerrno>
#include <new>
#include <optional>
#include <type_traits>

#include "system.h"
#include "tessarin/messages.h"
#include "text_services.h"
#include "utf16.h"

namespace tessarin {
namespace {

// A path's text in UTF-8: Linux names as their bytes are (taken to be
// UTF-8), Windows names converted from UTF-16, each unpaired surrogate (which
// a Windows name may hold) as U+FFFD.
template <class Native>
std::string NativeText(const Native& native) {
  // Chosen at compile time: the branch not taken is discarded, which the template needs, as a wide
  // string does not convert to std::string.
  if constexpr (std::is_same_v<typename Native::value_type, char>) {
    return native;
  } else {
    std::string utf8;
    internal::AppendUtf8(
        utf8, std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
    return utf8;
  }
}

std::string PathText(const std::filesystem::path& path) { return NativeText(path.native()); }

std::string AbsoluteText(const std::filesystem::path& path) {
  std::error_code ignored;
  // An empty path stays as it is, since making it absolute could name the current folder instead.
  // The overload with an error code reports failure by an empty path, so no second exception
  // displaces the error being described, and the next line then shows the path as given.
  const std::filesystem::path absolute =
      path.empty() ? path : std::filesystem::absolute(path, ignored);
  return PathText(absolute.empty() ? path : absolute);
}

// Line ends go first, as they would hide the period: "Denied.\r\n" becomes "Denied". Only one
// period is removed. The result is a view into `text` and must not outlive it.
std::string_view WithoutFinalPeriod(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

// Returns the length of the control character that starts `text`: 1 for
// C0 and DEL, 2 for C1 (its UTF-8 bytes C2 80 to C2 9F), 0 for anything
// else.
std::size_t ControlLength(std::string_view text) {
  // `text` must not be empty; both loops in QuotedName call this only with `at` inside the name.
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte < 0x20 || byte == 0x7F) return 1;
  if (byte == 0xC2 && text.size() > 1 && static_cast<unsigned char>(text[1]) >= 0x80 &&
      static_cast<unsigned char>(text[1]) <= 0x9F) {
    return 2;
  }
  return 0;
}

// Appends the control character `byte` as $'...' writes it: \n and the other
// C escapes, else three octal digits.
void AppendEscaped(std::string& out, unsigned char byte) {
  constexpr std::string_view kLetters = "abtnvfr";  // for 7 to 13
  out += '\\';
  if (byte >= 7 && byte <= 13) {
    out += kLetters[byte - 7];
    return;
  }
  // Always three digits, so that a digit following in the name is not read as part of the escape:
  // 0x1B gives \033.
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// The message table's reason for the errno value `code`, where it has one.
std::optional<Message> ErrnoReason(unsigned long code) {
  static constexpr struct {
    int code;
    Message reason;
  } kReasons[] = {
      {EPERM, Message::kReasonNotPermitted},
      {ENOENT, Message::kReasonNoSuchFile},
      {EINTR, Message::kReasonInterrupted},
      {EIO, Message::kReasonInputOutput},
      {ENXIO, Message::kReasonNoSuchDeviceOrAddress},
      {EBADF, Message::kReasonBadDescriptor},
      {EAGAIN, Message::kReasonTryAgain},
      {ENOMEM, Message::kReasonOutOfMemory},
      {EACCES, Message::kReasonPermissionDenied},
      {EBUSY, Message::kReasonBusy},
      {EEXIST, Message::kReasonFileExists},
      {EXDEV, Message::kReasonCrossDevice},
      {ENODEV, Message::kReasonNoSuchDevice},
      {ENOTDIR, Message::kReasonNotFolder},
      {EISDIR, Message::kReasonIsFolder},
      {EINVAL, Message::kReasonInvalidArgument},
      {ENFILE, Message::kReasonTooManyOpenInSystem},
      {EMFILE, Message::kReasonTooManyOpen},
      {ETXTBSY, Message::kReasonTextFileBusy},
      {EFBIG, Message::kReasonFileTooLarge},
      {ENOSPC, Message::kReasonNoSpace},
      {ESPIPE, Message::kReasonIllegalSeek},
      {EROFS, Message::kReasonReadOnly},
      {EMLINK, Message::kReasonTooManyLinks},
      {EPIPE, Message::kReasonBrokenPipe},
      {ENAMETOOLONG, Message::kReasonNameTooLong},
      {ENOTEMPTY, Message::kReasonFolderNotEmpty},
      {ELOOP, Message::kReasonSymlinkLoop},
      {EOVERFLOW, Message::kReasonValueTooLarge},
      // The same value on Linux, two on Windows.
      {ENOTSUP, Message::kReasonNotSupported},
      {EOPNOTSUPP, Message::kReasonNotSupported},
#if defined(ESTALE)
      {ESTALE, Message::kReasonStaleHandle},
#endif
#if defined(EDQUOT)
      {EDQUOT, Message::kReasonQuotaExceeded},
#endif
  };
  // A scan rather than a switch, which would not compile where two of the names share one value;
  // here the first match wins.
  for (const auto& entry : kReasons) {
    if (static_cast<unsigned long>(entry.code) == code) return entry.reason;
  }
  return std::nullopt;
}

Message MessageFor(FileError::Kind kind) {
  switch (kind) {
    case FileError::Kind::kOpen:
      return Message::kCannotOpenFile;
    case FileError::Kind::kCreate:
      return Message::kCannotCreateFile;
    case FileError::Kind::kWrite:
      break;
  }
  return Message::kCannotWriteFile;
}

}  // namespace

// Without control characters the name stands between two `quote` characters, unchanged. With one,
// `quote` is not used and the shell's form is built: a, line feed, b becomes 'a'$'\n''b'.
std::string QuotedName(std::string_view name, char quote) {
  bool has_control = false;
  for (std::size_t at = 0; at < name.size() && !has_control; ++at) {
    has_control = ControlLength(name.substr(at)) != 0;
  }
  if (!has_control) return quote + std::string(name) + quote;
  // Between single quotes, every character stands for itself but the
  // single quote ('\'') and control characters, which go between $' and '.
  std::string quoted = "'";
  // True while the quotes now open are $'...', so that a run of control characters shares one
  // pair.
  bool escaping = false;
  for (std::size_t at = 0; at < name.size();) {
    if (const std::size_t length = ControlLength(name.substr(at))) {
      if (!escaping) quoted += "'$'";
      escaping = true;
      // A C1 character is escaped byte by byte: C2 85 gives \302\205.
      for (std::size_t k = 0; k < length; ++k) {
        AppendEscaped(quoted, static_cast<unsigned char>(name[at + k]));
      }
      at += length;
      continue;
    }
    if (name[at] == '\'') {
      quoted += "'\\''";  // ends the quotes or $'...' alike, then opens quotes again
    } else {
      if (escaping) quoted += "''";
      quoted += name[at];
    }
    escaping = false;
    ++at;
  }
  // The same character closes plain quotes and $'...', so a name ending in a control character
  // needs no case of its own.
  return quoted + "'";
}

std::string ShownText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto turns_direction = [](char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
  };
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const internal::Utf8Step step = internal::NextUtf8Step(text, at);
    const std::string_view bytes = text.substr(at, step.length);
    at += step.length;
    if (!step.well_formed) {
      for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        shown += {'\\', 'x', kHex[value >> 4], kHex[value & 0xF]};
      }
      continue;
    }
    const char32_t c = internal::DecodedUtf8(bytes);
    if (c < 0x20 || c == 0x7F) {
      shown += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    } else if ((c >= 0x80 && c <= 0x9F) || turns_direction(c)) {
      shown += "\\u{";
      for (int shift = 12; shift >= 0; shift -= 4) shown += kHex[(c >> shift) & 0xF];
      shown += '}';
    } else {
      shown += bytes;
    }
  }
  return shown;
}

// Goes through UTF-8 and back so that both overloads follow one set of rules.
std::u16string ShownText(std::u16string_view text) {
  std::string utf8;
  internal::AppendUtf8(utf8, text);
  const TextBuffer shown = internal::DecodeUtf8(ShownText(utf8));
  return {shown.begin(), shown.end()};
}

std::string SystemErrorReason(SystemError error) {
  return SystemErrorReason(CurrentLanguage(), error);
}

// Only errno values with an entry in the table are worded in `language`; the others, and codes of
// another numbering, get the system's own text.
std::string SystemErrorReason(Language language, SystemError error) {
  if (error.numbering == SystemError::Numbering::kErrno) {
    if (const std::optional<Message> reason = ErrnoReason(error.code)) {
      return Text(language, *reason);
    }
  }
  return internal::SystemErrorText(error);
}

FileError MakeFileError(FileError::Kind kind, const std::filesystem::path& path,
                        std::string_view reason) {
  return FileError(
      kind, path,
      Text(MessageFor(kind), {QuotedName(AbsoluteText(path)), WithoutFinalPeriod(reason)}));
}

FileError MakeFileError(FileError::Kind kind, const std::filesystem::path& path,
                        SystemError error) {
  return MakeFileError(kind, path, SystemErrorReason(error));
}

FileError MakeKeptContentError(const std::filesystem::path& path, SystemError error,
                               const std::filesystem::path& kept) {
  // The system's reason and the place of the kept content are joined first, and that text serves
  // as the reason of the write error. The view into the temporary reason stays valid, as the
  // temporary lives until the whole expression ends.
  return MakeFileError(
      FileError::Kind::kWrite, path,
      Text(Message::kContentKept,
           {WithoutFinalPeriod(SystemErrorReason(error)), QuotedName(AbsoluteText(kept))}));
}

CapacityError MakeCapacityError(const std::filesystem::path& path) {
  return CapacityError(Text(Message::kFileTooLarge, {QuotedName(AbsoluteText(path))}));
}

CapacityError MakeCapacityError() { return CapacityError(Text(Message::kListsTooLarge)); }

// Quoting also escapes control characters, which matters because the name may come straight from
// an environment variable.
EncodingError MakeEncodingError(std::string_view name) {
  return EncodingError(Text(Message::kUnknownEncoding, {QuotedName(name)}));
}

std::string ErrorMessage(const std::exception& error) {
  // Containers throw these two when memory runs out or a size passes their maximum, with a what()
  // that says nothing useful to a user.
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
      dynamic_cast<const std::length_error*>(&error) != nullptr) {
    return MakeCapacityError().what();
  }
  return error.what();
}

}  // namespace tessarin
