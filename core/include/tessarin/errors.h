// The failures of file operations, as exceptions carrying a finished message
// text (UTF-8, in the program's language) ready to be shown to the user.
#ifndef TESSARIN_ERRORS_H_
#define TESSARIN_ERRORS_H_

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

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

// The error for `kind` on `path`: the message names the absolute path and the
// reason, the system's text for `error_number` (errno) without a final period.
[[nodiscard]] FileError MakeFileError(FileError::Kind kind, const std::filesystem::path& path,
                                      int error_number);
// The same with a reason text of our own.
[[nodiscard]] FileError MakeFileError(FileError::Kind kind, const std::filesystem::path& path,
                                      std::string_view reason);

// The message of the error thrown when a list does not fit in memory.
[[nodiscard]] CapacityError MakeCapacityError(const std::filesystem::path& path);

}  // namespace tessarin

#endif  // TESSARIN_ERRORS_H_
