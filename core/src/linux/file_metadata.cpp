#include "file_metadata.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

namespace tessarin::internal {
namespace fs = std::filesystem;

namespace {

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Returns the value of attribute `name` of the file `path` (or, with `fd`
// >= 0, of that descriptor's file), or nothing when it cannot be read.
std::optional<std::string> Attribute(const char* path, int fd, const char* name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = fd >= 0 ? ::fgetxattr(fd, name, nullptr, 0)
                                 : ::getxattr(path, name, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = fd >= 0 ? ::fgetxattr(fd, name, value.data(), value.size())
                                : ::getxattr(path, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;  // ERANGE: it grew meanwhile
  }
  return std::nullopt;
}

// Gives the file open as `to` every extended attribute of the file `from`
// (ACLs and security labels among them). Returns false when one of them
// cannot be read or given.
bool CopyExtendedAttributes(const char* from, int to) {
  ssize_t size = ::listxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;  // a file system without attributes
  std::string names(static_cast<std::size_t>(size), '\0');
  size = ::listxattr(from, names.data(), names.size());
  if (size < 0) return false;
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    const std::optional<std::string> value = Attribute(from, -1, name);
    if (!value) return false;
    if (Attribute(nullptr, to, name) == value) continue;  // given already, by the folder
    if (::fsetxattr(to, name, value->data(), value->size(), 0) != 0) return false;
  }
  return true;
}

}  // namespace

bool CopyMetadata(const fs::path& target, int fd) {
  struct stat existing {};
  if (::stat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) {
    return ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;  // a new file
  }
  if (existing.st_nlink > 1) return false;
  // Changing the owner clears the set-user-ID bits, so the mode comes after.
  return ::fchown(fd, existing.st_uid, existing.st_gid) == 0 &&
         ::fchmod(fd, existing.st_mode & 07777) == 0 && CopyExtendedAttributes(target.c_str(), fd);
}

}  // namespace tessarin::internal
