#include "tessarin/pending_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <optional>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "file_descriptor.h"
#include "tessarin/errors.h"

namespace tessarin {
namespace fs = std::filesystem;
using internal::FileDescriptor;
using internal::WriteAll;

namespace {

// Returns whether `file` is the null device: whatever is written there
// vanishes, so results sent there together mix nothing (a script that wants
// only the exit status sends both lists there).
bool IsNullDevice(const struct stat& file) {
  struct stat null_device {};
  return S_ISCHR(file.st_mode) && ::stat("/dev/null", &null_device) == 0 &&
         S_ISCHR(null_device.st_mode) && file.st_rdev == null_device.st_rdev;
}

constexpr int kMaxSymlinkDepth = 40;
// Short and fixed, so that the temporary name fits wherever the target's does.
constexpr std::string_view kTemporaryName = ".tessarin-XXXXXX";

// ---- Temporary files that a terminating signal removes ----
//
// A fixed table, so that the signal handler touches nothing but atomics,
// plain characters and unlink().

constexpr int kSlots = 16;
struct Slot {
  std::atomic<bool> used{false};
  std::atomic<bool> ready{false};
  char path[PATH_MAX];
};
Slot slots[kSlots];

int ClaimSlot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool free = false;
    if (slots[i].used.compare_exchange_strong(free, true)) {
      std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
      slots[i].ready.store(true);
      return i;
    }
  }
  return -1;
}

void ReleaseSlot(int slot) {
  if (slot < 0) return;
  slots[slot].ready.store(false);
  slots[slot].used.store(false);
}

extern "C" void RemoveAndRaise(int signal_number) {
  for (Slot& slot : slots) {
    if (slot.ready.load()) ::unlink(slot.path);
  }
  // The handler was reset on entry: the signal now takes its usual course
  // once this handler returns.
  ::raise(signal_number);
}

// Blocks the signals that remove temporary files for as long as it lives,
// so that a file is never created without its slot.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// ---- Paths ----

// Returns the descriptor of this process that `path` names (/dev/stdin,
// /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/PID/fd/N with
// our own PID), or -1.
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

// Follows symbolic links from `path` to the file they name, which need not
// exist yet, stopping at a path that names a descriptor (`descriptor` then
// receives it). Throws FileError (ELOOP) for links that never end.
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

// Returns the folder that holds `path`: its parent, or "." for a bare name.
fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Returns whether the file system cannot hold a new file at `path`, which
// a lookup found missing: its name is longer than its folder takes, or the
// whole path longer than the system takes. (Some file systems answer such a
// lookup with ENOENT rather than ENAMETOOLONG.)
bool NameTooLong(const fs::path& path) {
  if (path.native().size() >= PATH_MAX) return true;
  const long name_max = ::pathconf(FolderOf(path).c_str(), _PC_NAME_MAX);  // -1: no limit known
  return name_max > 0 && path.filename().native().size() > static_cast<std::size_t>(name_max);
}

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

// Gives the new file open as `fd` what the file at `target` carries.
// Returns false when a rename over the target would lose something of it.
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

}  // namespace

// What a PendingFile keeps on Linux: the descriptor its path names, or its
// temporary file, which goes with it unless committed or kept.
struct PendingFile::Platform {
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  ~Platform() { Discard(); }

  // Closes and removes the temporary file, if there is one.
  void Discard() noexcept;
  // Leaves the temporary file where it is, holding the content that could
  // not be written into the target, and returns its path.
  fs::path Keep();
  // Copies the complete temporary file into the file at `target_path`
  // (`shown` in messages), which keeps its own inode, links, owner and
  // attributes; should that fail part-way, keeps the temporary file and
  // throws the error that names it.
  void WriteIntoTarget(const fs::path& target_path, const fs::path& shown);

  int descriptor = -1;     // the descriptor the path names, if any
  std::string temporary;   // the temporary file, while there is one
  int temporary_fd = -1;   // open for writing until Commit
  int slot = -1;           // its place among the files signals remove
};

void PendingFile::Platform::Discard() noexcept {
  if (temporary_fd >= 0) ::close(temporary_fd);
  temporary_fd = -1;
  if (!temporary.empty()) ::unlink(temporary.c_str());
  temporary.clear();
  ReleaseSlot(slot);
  slot = -1;
}

fs::path PendingFile::Platform::Keep() {
  ReleaseSlot(std::exchange(slot, -1));
  return std::exchange(temporary, std::string());
}

PendingFile::PendingFile(const fs::path& path)
    : shown_(path), platform_(std::make_unique<Platform>()) {
  int& descriptor = platform_->descriptor;
  target_ = FollowLinks(path, descriptor);
  if (descriptor >= 0) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
      throw MakeFileError(FileError::Kind::kCreate, shown_, ErrnoError(EBADF));
    }
    writes_through_ = true;
    struct stat open_file {};
    if (::fstat(descriptor, &open_file) == 0 && !IsNullDevice(open_file)) {
      through_identity_ = FileIdentity{open_file.st_dev, open_file.st_ino};
    }
    return;
  }
  if (target_.empty()) throw MakeFileError(FileError::Kind::kCreate, shown_, ErrnoError(ENOENT));
  struct stat existing {};
  if (::stat(target_.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode))
      throw MakeFileError(FileError::Kind::kCreate, shown_, ErrnoError(EISDIR));
    if (::access(target_.c_str(), W_OK) != 0) {
      throw MakeFileError(FileError::Kind::kCreate, shown_, ErrnoError(errno));
    }
    if (!S_ISREG(existing.st_mode)) {
      writes_through_ = true;  // a device or a FIFO cannot be replaced
      if (!IsNullDevice(existing)) {
        through_identity_ = FileIdentity{existing.st_dev, existing.st_ino};
      }
      return;
    }
  } else {
    // A name the file system cannot hold is found now, not at the rename
    // after the other results are in place.
    const int error = errno != ENOENT ? errno : NameTooLong(target_) ? ENAMETOOLONG : 0;
    if (error != 0) throw MakeFileError(FileError::Kind::kCreate, shown_, ErrnoError(error));
  }
  // The temporary file will be created there: a missing folder, or one this
  // process may not write in, fails now, though nothing is created before
  // Write.
  if (::access(FolderOf(target_).c_str(), W_OK | X_OK) != 0) {
    throw MakeFileError(FileError::Kind::kCreate, shown_, ErrnoError(errno));
  }
}

void PendingFile::CreateTemporary() {
  std::string name = (FolderOf(target_) / kTemporaryName).string();
  const SignalsHeld held;
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw MakeFileError(FileError::Kind::kCreate, shown_, ErrnoError(errno));
  platform_->temporary_fd = fd;
  platform_->temporary = std::move(name);
  platform_->slot = ClaimSlot(platform_->temporary);
}

PendingFile::~PendingFile() = default;

void PendingFile::WriteUnflushed(std::string_view bytes) {
  if (writes_through_) {
    through_bytes_.assign(bytes);
    return;
  }
  if (platform_->temporary_fd < 0) CreateTemporary();
  const int temporary_fd = platform_->temporary_fd;
  if (int error = WriteAll(temporary_fd, bytes)) {
    throw MakeFileError(FileError::Kind::kWrite, shown_, ErrnoError(error));
  }
}

void PendingFile::Flush() {
  if (writes_through_) return;
  if (::fsync(platform_->temporary_fd) != 0) {
    throw MakeFileError(FileError::Kind::kWrite, shown_, ErrnoError(errno));
  }
}

void PendingFile::Commit() {
  if (writes_through_) return WriteThrough();
  if (platform_->temporary_fd < 0) Write({});  // never written: empty
  const bool keeps_everything = CopyMetadata(target_, platform_->temporary_fd);
  const int fd = std::exchange(platform_->temporary_fd, -1);
  if (::close(fd) != 0) throw MakeFileError(FileError::Kind::kWrite, shown_, ErrnoError(errno));
  if (!keeps_everything) return platform_->WriteIntoTarget(target_, shown_);
  if (::rename(platform_->temporary.c_str(), target_.c_str()) != 0) {
    throw MakeFileError(FileError::Kind::kCreate, shown_, ErrnoError(errno));
  }
  platform_->temporary.clear();
  platform_->Discard();
  FileDescriptor directory(::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());  // makes the rename itself durable
}

void PendingFile::Platform::WriteIntoTarget(const fs::path& target_path, const fs::path& shown) {
  FileDescriptor target(::open(target_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
  if (target.get() < 0) throw MakeFileError(FileError::Kind::kCreate, shown, ErrnoError(errno));
  const auto keep_temporary = [&](int error) { return MakeKeptContentError(shown, ErrnoError(error), Keep()); };
  FileDescriptor source(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) throw keep_temporary(errno);
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw keep_temporary(errno);
    if (got == 0) break;
    if (int error = WriteAll(target.get(), {buffer.data(), static_cast<std::size_t>(got)})) {
      throw keep_temporary(error);
    }
  }
  if (::fsync(target.get()) != 0) throw keep_temporary(errno);
  if (int error = target.Close()) throw keep_temporary(error);
  Discard();
}

void PendingFile::WriteThrough() {
  if (const int descriptor = platform_->descriptor; descriptor >= 0) {
    if (int error = WriteAll(descriptor, through_bytes_)) {
      throw MakeFileError(FileError::Kind::kWrite, shown_, ErrnoError(error));
    }
    return;
  }
  FileDescriptor file(::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) throw MakeFileError(FileError::Kind::kCreate, shown_, ErrnoError(errno));
  int error = WriteAll(file.get(), through_bytes_);
  if (error == 0) error = file.Close();
  if (error != 0) throw MakeFileError(FileError::Kind::kWrite, shown_, ErrnoError(error));
}

bool PendingFile::WritesInto(int fd) const {
  struct stat open_file {};
  return through_identity_ && ::fstat(fd, &open_file) == 0 &&
         *through_identity_ == FileIdentity{open_file.st_dev, open_file.st_ino};
}

void RemovePendingFilesOnSignals() {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction removing {};
    removing.sa_handler = RemoveAndRaise;
    sigemptyset(&removing.sa_mask);
    removing.sa_flags = SA_RESETHAND;
    ::sigaction(signal_number, &removing, nullptr);
  }
}

}  // namespace tessarin
