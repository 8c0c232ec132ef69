#include "tessarin/pending_file.h"

namespace tessarin {
namespace fs = std::filesystem;

bool PendingFile::SameFileAs(const PendingFile& other) const {
  if (writes_through_ || other.writes_through_) {
    return through_identity_ && through_identity_ == other.through_identity_;
  }
  // Where either file exists, the same file is the same device and inode
  // (volume and file index on Windows); one that exists is never the same
  // as one that does not. Where neither does, the same path once resolved.
  std::error_code error;
  const bool same = fs::equivalent(target_, other.target_, error);
  if (!error) return same;
  const fs::path a = fs::weakly_canonical(fs::absolute(target_, error), error);
  const fs::path b = fs::weakly_canonical(fs::absolute(other.target_, error), error);
  return !error && a == b;
}

bool PendingFile::Replaces(const fs::path& path) const {
  if (writes_through_) return false;
  std::error_code error;  // either missing: nothing to replace
  return fs::equivalent(target_, path, error) && !error;
}

void PendingFile::Write(std::string_view bytes) {
  WriteUnflushed(bytes);
  Flush();
}

void ReplaceFileContent(const std::filesystem::path& path, std::string_view bytes) {
  PendingFile file(path);
  file.Write(bytes);
  file.Commit();
}

}  // namespace tessarin
