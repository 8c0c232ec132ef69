// Saving on Windows: the new content goes into a temporary file beside the
// target, is flushed to disk, and then replaces the target in one step
// (ReplaceFileW where it exists, which keeps its attributes and security;
// MoveFileExW with write-through where it does not). Devices such as NUL
// and CON are written through.
//
// ReplaceFileW moves the old file aside before it moves the new one in, and
// where the second move fails without a backup name, the old file is gone.
// It is therefore given a backup beside the temporary file, put back when
// that happens and removed once the new content is in place.
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "windows/handle.h"
#include "tessarin/errors.h"
#include "tessarin/pending_file.h"

namespace tessarin {
namespace fs = std::filesystem;
using internal::Handle;
using internal::OwnHandle;
namespace {

constexpr std::wstring_view kTemporaryPrefix = L".tessarin-";
constexpr int kNameAttempts = 100;

// The temporary files not yet committed, which Ctrl+C and the closing of
// the console remove.
std::mutex pending_mutex;
std::vector<std::wstring>& PendingPaths() {
  static std::vector<std::wstring> paths;
  return paths;
}

void Untrack(const std::wstring& path) {
  const std::lock_guard lock(pending_mutex);
  auto& paths = PendingPaths();
  paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}

// The exit status of a process that Ctrl+C or Ctrl+Break ends: 128 and
// SIGINT's number, as a POSIX shell reports one that SIGINT ended, and as
// the programs give for a crawl that Ctrl+C stopped.
constexpr UINT kInterruptedStatus = 130;

BOOL WINAPI RemovePendingFiles(DWORD event) {
  {
    const std::lock_guard lock(pending_mutex);
    for (const std::wstring& path : PendingPaths()) DeleteFileW(path.c_str());
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ExitProcess(kInterruptedStatus);
  return FALSE;  // the default handler ends the process
}

Handle Open(const fs::path& path, DWORD access, DWORD disposition,
            DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return OwnHandle(CreateFileW(path.c_str(), access, 0, nullptr, disposition, flags, nullptr));
}

[[nodiscard]] FileError Failure(FileError::Kind kind, const fs::path& path) {
  return MakeFileError(kind, path, WindowsError(GetLastError()));
}

// Creates a new empty file named ".tessarin-" and six random characters in
// the folder of `target`, opened with `flags` and closed again, and returns
// its path. Throws FileError (kCreate), naming `shown`, when none can be.
std::wstring CreateBeside(const fs::path& target, const fs::path& shown, DWORD flags) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::random_device seed;
  std::mt19937 random(seed());
  constexpr std::wstring_view kLetters = L"abcdefghijklmnopqrstuvwxyz0123456789";
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::wstring name(kTemporaryPrefix);
    for (int k = 0; k < 6; ++k) name += kLetters[random() % kLetters.size()];
    const fs::path candidate = folder / name;
    if (Handle file = Open(candidate, GENERIC_WRITE, CREATE_NEW, flags)) return candidate.wstring();
    error = GetLastError();  // before the names of this attempt are freed
    if (error != ERROR_FILE_EXISTS) break;
  }
  throw MakeFileError(FileError::Kind::kCreate, shown, WindowsError(error));
}

// Writes all of `bytes` to `file`; returns false with the last error set
// when it cannot.
bool WriteAllTo(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(file, bytes.data(), size, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// The attributes a replacing file takes over from the file it replaces
// (which Wine's ReplaceFileW leaves behind).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Replaces the existing file `target` with `replacement`, keeping the old
// one until the new one is in place. Returns false with the last error set
// when the target stays as it was.
bool ReplaceExisting(const fs::path& target, const std::wstring& replacement) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(replacement.c_str(), attributes & kKeptAttributes);
  }
  const std::wstring backup = replacement + L".old";
  const bool replaced = ReplaceFileW(target.c_str(), replacement.c_str(), backup.c_str(),
                                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                     nullptr, nullptr);
  const DWORD error = GetLastError();
  // The old file has been moved to the backup, the new one not in: the old
  // one goes back.
  const bool restored = !replaced && error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 &&
                        MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  if (replaced || restored || error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    DeleteFileW(backup.c_str());
  }
  SetLastError(error);
  return replaced;
}

// Returns the error that a new file at the absolute `path`, which could not
// be opened for `open_error`, would meet for its name alone, or 0: a name
// the file system calls invalid or too long, a name longer than its volume
// takes, or a path of MAX_PATH characters or more (these programs do not
// declare themselves aware of long paths, so only a "\\?\" path may be
// longer).
DWORD NameError(const fs::path& path, DWORD open_error) {
  if (open_error == ERROR_INVALID_NAME || open_error == ERROR_FILENAME_EXCED_RANGE ||
      open_error == ERROR_BAD_PATHNAME) {
    return open_error;
  }
  const std::wstring& text = path.native();
  if (text.size() >= MAX_PATH && !text.starts_with(LR"(\\?\)")) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  std::wstring volume(text.size() + 1, L'\0');
  DWORD longest_name = 0;
  if (GetVolumePathNameW(text.c_str(), volume.data(), static_cast<DWORD>(volume.size())) &&
      GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, &longest_name, nullptr, nullptr,
                            0) &&
      path.filename().native().size() > longest_name) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  return 0;
}

}  // namespace

// What a PendingFile keeps on Windows: its temporary file, which goes with it
// unless committed.
struct PendingFile::Platform {
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  ~Platform() { Discard(); }

  // Removes the temporary file, if there is one.
  void Discard() noexcept {
    if (temporary.empty()) return;
    DeleteFileW(temporary.c_str());
    Untrack(temporary);
    temporary.clear();
  }

  std::wstring temporary;  // the temporary file, while there is one
};

PendingFile::PendingFile(const fs::path& path)
    : shown_(path), platform_(std::make_unique<Platform>()) {
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    throw Failure(FileError::Kind::kCreate, shown_);
  }
  // ReplaceFileW fails on relative names under some systems; an absolute
  // one also keeps the target where it was should the current folder change.
  std::error_code error;
  target_ = fs::absolute(path, error);
  if (error) target_ = path;
  const DWORD attributes = GetFileAttributesW(target_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
      SetLastError(ERROR_ACCESS_DENIED);
      throw Failure(FileError::Kind::kCreate, shown_);
    }
  }
  const Handle existing = OwnHandle(CreateFileW(
      target_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!existing) {
    // A name the file system cannot hold is found now, not when the new
    // file is moved in after the other results are in place.
    if (const DWORD name_error = NameError(target_, GetLastError())) {
      SetLastError(name_error);
      throw Failure(FileError::Kind::kCreate, shown_);
    }
  } else if (GetFileType(existing.get()) != FILE_TYPE_DISK) {
    writes_through_ = true;  // a device or a pipe cannot be replaced
    return;
  }
  // The temporary file will be created in the target's folder: a missing
  // folder, or one this process may not create files in, fails now. The
  // file that proves it goes as its handle closes, and with the process
  // should it be ended meanwhile.
  CreateBeside(target_, shown_, FILE_FLAG_DELETE_ON_CLOSE);
}

void PendingFile::CreateTemporary() {
  const std::lock_guard lock(pending_mutex);  // tracked as soon as it exists
  platform_->temporary = CreateBeside(target_, shown_, FILE_ATTRIBUTE_NORMAL);
  PendingPaths().push_back(platform_->temporary);
}

PendingFile::~PendingFile() = default;

void PendingFile::WriteUnflushed(std::string_view bytes) {
  if (writes_through_) {
    through_bytes_.assign(bytes);
    return;
  }
  if (platform_->temporary.empty()) CreateTemporary();
  Handle file = Open(platform_->temporary, GENERIC_WRITE, TRUNCATE_EXISTING);
  if (!file || !WriteAllTo(file.get(), bytes)) throw Failure(FileError::Kind::kWrite, shown_);
}

void PendingFile::Flush() {
  if (writes_through_) return;
  // The system flushes whatever of the file it holds, whichever handle
  // wrote it.
  Handle file = Open(platform_->temporary, GENERIC_WRITE, OPEN_EXISTING);
  if (!file || !FlushFileBuffers(file.get())) throw Failure(FileError::Kind::kWrite, shown_);
}

void PendingFile::Commit() {
  if (writes_through_) return WriteThrough();
  if (platform_->temporary.empty()) Write({});  // never written: empty
  const std::wstring& temporary = platform_->temporary;
  const bool exists = GetFileAttributesW(target_.c_str()) != INVALID_FILE_ATTRIBUTES;
  const bool replaced =
      exists ? ReplaceExisting(target_, temporary)
             : MoveFileExW(temporary.c_str(), target_.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!replaced) throw Failure(FileError::Kind::kCreate, shown_);
  Untrack(temporary);
  platform_->temporary.clear();
}

void PendingFile::WriteThrough() {
  Handle file = Open(target_, GENERIC_WRITE, OPEN_EXISTING);
  if (!file) throw Failure(FileError::Kind::kCreate, shown_);
  if (!WriteAllTo(file.get(), through_bytes_)) throw Failure(FileError::Kind::kWrite, shown_);
}

bool PendingFile::WritesInto(int) const { return false; }

void RemovePendingFilesOnSignals() { SetConsoleCtrlHandler(RemovePendingFiles, TRUE); }

}  // namespace tessarin
