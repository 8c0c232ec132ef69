#include "target_paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "tessarin/errors.h"

namespace tessarin::internal {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxSymlinkDepth = 40;

}  // namespace

bool IsNullDevice(const struct stat& file) {
  struct stat null_device {};
  return S_ISCHR(file.st_mode) && ::stat("/dev/null", &null_device) == 0 &&
         S_ISCHR(null_device.st_mode) && file.st_rdev == null_device.st_rdev;
}

int DescriptorNamed(const fs::path& path) {
  // Normalising takes the path apart, which is slow; it only drops
  // components, so a name that holds neither "fd" nor "std" names no
  // descriptor once normalised either.
  const std::string& raw = path.native();
  if (raw.find("fd") == std::string::npos && raw.find("std") == std::string::npos) return -1;
  const std::string text = path.lexically_normal().string();
  if (text == "/dev/stdin") return 0;
  if (text == "/dev/stdout") return 1;
  if (text == "/dev/stderr") return 2;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string_view folder :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
        std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
    if (!text.starts_with(folder)) continue;
    const char* first = text.data() + folder.size();
    const char* last = text.data() + text.size();
    int fd = -1;
    const auto [end, error] = std::from_chars(first, last, fd);
    if (error == std::errc() && end == last && first != last && fd >= 0) return fd;
  }
  return -1;
}

fs::path FollowLinks(const fs::path& shown, int& descriptor) {
  fs::path path = shown;
  for (int depth = 0;; ++depth) {
    descriptor = DescriptorNamed(path);
    if (descriptor >= 0) return path;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    if (depth == kMaxSymlinkDepth)
      throw MakeFileError(FileError::Kind::kCreate, shown, ErrnoError(ELOOP));
    std::error_code error;
    const fs::path link = fs::read_symlink(path, error);
    if (error) return path;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
}

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

bool NameTooLong(const fs::path& path) {
  if (path.native().size() >= PATH_MAX) return true;
  const long name_max = ::pathconf(FolderOf(path).c_str(), _PC_NAME_MAX);  // -1: no limit known
  return name_max > 0 && path.filename().native().size() > static_cast<std::size_t>(name_max);
}

}  // namespace tessarin::internal
