#include "tessarin/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_descriptor.h"
#include "file_metadata.h"
#include "removal_on_signal.h"
#include "target_paths.h"
#include "tessarin/errors.h"

namespace tessarin {
namespace fs = std::filesystem;
using internal::ClaimSlot;
using internal::CopyMetadata;
using internal::FileDescriptor;
using internal::FolderOf;
using internal::FollowLinks;
using internal::IsNullDevice;
using internal::NameTooLong;
using internal::ReleaseSlot;
using internal::SignalsHeld;
using internal::WriteAll;

namespace {

// Short and fixed, so that the temporary name fits wherever the target's does.
constexpr std::string_view kTemporaryName = ".tessarin-XXXXXX";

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

}  // namespace tessarin
