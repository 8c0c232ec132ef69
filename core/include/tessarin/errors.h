// The failures of the link-processing core and of the programs' command
// lines, as exceptions carrying a finished message text (UTF-8, in the
// process's language: see tessarin/messages.h) ready to be shown to the user.
#ifndef TESSARIN_ERRORS_H_
#define TESSARIN_ERRORS_H_

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tessarin/messages.h"

namespace tessarin {

// A list file could not be opened, created or written.
class FileError : public std::runtime_error {
 public:
  enum class Kind { kOpen, kCreate, kWrite };

  FileError(Kind kind, std::filesystem::path path, const std::string& message)
      : std::runtime_error(message), kind_(kind), path_(std::move(path)) {}

  // Returns what failed.
  [[nodiscard]] Kind kind() const { return kind_; }
  // Returns the absolute path of the file concerned.
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  Kind kind_;
  std::filesystem::path path_;
};

// A list is too large for the memory there is.
class CapacityError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An encoding name that the converter library does not know.
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command line that no run can carry out: an unknown option, an option
// without its value, a value it does not take, a bad value, an extra
// operand. what() is the reason, without the program's name.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An error code that the operating system gave, with the numbering it
// belongs to: errno and a Windows system error code (GetLastError) share
// their numbers but not their meanings.
struct SystemError {
  enum class Numbering { kErrno, kWindows };

  Numbering numbering;
  unsigned long code;
};

// Returns the errno value `code` as a SystemError.
[[nodiscard]] constexpr SystemError ErrnoError(int code) {
  return {SystemError::Numbering::kErrno, static_cast<unsigned long>(code)};
}
// Returns the Windows system error code `code` (GetLastError) as a
// SystemError.
[[nodiscard]] constexpr SystemError WindowsError(unsigned long code) {
  return {SystemError::Numbering::kWindows, code};
}

// Returns the reason for `error` in the process's language: the message
// table's text for the errno values that files commonly fail with (ENOENT,
// EACCES, EISDIR, ENOSPC, EROFS, ENAMETOOLONG, ELOOP, ...: the kReason
// messages), the system's own text for any other errno value and for every
// Windows error code (in the language of the installed locale, or of
// Windows).
[[nodiscard]] std::string SystemErrorReason(SystemError error);
// The same in `language`.
[[nodiscard]] std::string SystemErrorReason(Language language, SystemError error);

// The error for `kind` on `path`: the message names the absolute path and the
// reason, SystemErrorReason's for `error` without a final period.
[[nodiscard]] FileError MakeFileError(FileError::Kind kind, const std::filesystem::path& path,
                                      SystemError error);
// The same with a reason text of our own.
[[nodiscard]] FileError MakeFileError(FileError::Kind kind, const std::filesystem::path& path,
                                      std::string_view reason);

// The write error for `path` when writing into it failed part-way and the
// complete new content is kept in the file `kept`.
[[nodiscard]] FileError MakeKeptContentError(const std::filesystem::path& path, SystemError error,
                                             const std::filesystem::path& kept);

// The error thrown when the list file at `path` does not fit in memory.
[[nodiscard]] CapacityError MakeCapacityError(const std::filesystem::path& path);
// The error for running out of memory anywhere else in a run.
[[nodiscard]] CapacityError MakeCapacityError();

// The error for an encoding `name` that the converter library does not know.
[[nodiscard]] EncodingError MakeEncodingError(std::string_view name);

// Returns `name` (a file name or other text from the user, in UTF-8) as a
// message shows it: between `quote` marks ("name"), or, when it holds a
// control character (C0, DEL or C1, which could break the message's line or
// fake another), quoted as a shell reads it back, as GNU tools show such
// names: 'a'$'\n''b'.
[[nodiscard]] std::string QuotedName(std::string_view name, char quote = '"');

// Returns `text`, which came from the network (a URL, a header, a server's
// or a transport's words, in UTF-8), as a terminal or a message box may show
// it: every control character (C0, DEL, C1), every character that turns
// the direction of text (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066
// to U+2069) and every byte that is no part of well-formed UTF-8 written
// as an escape, \xHH for a byte below 0x80 or a stray one, \u{HHHH} for a
// character; the rest as it is.
[[nodiscard]] std::string ShownText(std::string_view text);
// The same for a text in UTF-16 (a lone surrogate is no well-formed
// character: it reads as U+FFFD).
[[nodiscard]] std::u16string ShownText(std::u16string_view text);

// Returns the text to show the user for a failure that ended a command:
// the message of one of the errors above, the capacity error's text for
// std::bad_alloc and std::length_error, and what() for anything else.
[[nodiscard]] std::string ErrorMessage(const std::exception& error);

}  // namespace tessarin

#endif  // TESSARIN_ERRORS_H_
