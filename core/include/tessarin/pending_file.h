// Saving a file so that nothing is lost, in three steps that callers may
// spread out: prepare, write, commit.
//
//   tessarin::PendingFile file("white.txt");  // checked: it can be saved
//   file.Write(bytes);                        // in a temporary file beside it,
//                                             // complete and flushed to disk
//   file.Commit();                            // put in place
//
// Until Commit the target is untouched. The temporary file exists only from
// Write to Commit: a PendingFile prepared long before (while a crawl runs)
// leaves nothing behind, however the process ends meanwhile. A PendingFile
// destroyed before Commit removes its temporary file, and so does a
// terminating signal once RemovePendingFilesOnSignals has been called. A
// temporary file is named ".tessarin-" and six characters, in the target's
// folder; only a process killed outright (SIGKILL, a crash) while saving can
// leave one behind.
#ifndef TESSARIN_PENDING_FILE_H_
#define TESSARIN_PENDING_FILE_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessarin {

class PendingFile {
 public:
  // Prepares saving to `path`, creating nothing. Symbolic links are
  // followed to the file they name. A path that names an open descriptor of
  // this process (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) and
  // an existing file that is not a regular one (a device, a FIFO) are
  // written through at Commit, in place, as a shell redirect writes them.
  // Throws FileError (kCreate) when the target may not be written, its name
  // is one the file system cannot hold (too long for its folder or for a
  // path), the links loop, or its folder is missing or one this process may
  // not create the temporary file in.
  explicit PendingFile(const std::filesystem::path& path);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Returns whether Commit writes into the target in place, with no
  // temporary file to rename (a descriptor, a device, a FIFO).
  [[nodiscard]] bool WritesThrough() const { return writes_through_; }

  // Returns whether `other` would replace the same regular file: the same
  // file (device and inode) where it exists, else the same path once
  // resolved; or whether both are written through into the same file,
  // device or pipe (two names of one descriptor, a descriptor and a copy of
  // it, a device named twice), where their bytes would mix. A target
  // written through and one replaced are never the same, nor are two on the
  // null device, where nothing is kept to mix.
  [[nodiscard]] bool SameFileAs(const PendingFile& other) const;

  // Returns whether this target is written through into the very file,
  // device or pipe that this process's descriptor `fd` has open (for fd 1:
  // /dev/stdout, /dev/fd/1, /dev/fd/5 after `5>&1`, /dev/stderr after
  // `2>&1`). Never on Windows, where no path names a descriptor, nor for
  // the null device.
  [[nodiscard]] bool WritesInto(int fd) const;

  // Returns whether Commit would replace the existing file at `path`: the
  // same file, by device and inode. A target written through replaces none.
  [[nodiscard]] bool Replaces(const std::filesystem::path& path) const;

  // Makes `bytes` the whole new content, once: creates the temporary file,
  // writes them into it and flushes it to disk, or keeps them for a target
  // written through. Throws FileError (kCreate when the temporary file
  // cannot be created after all, kWrite).
  void Write(std::string_view bytes);
  // Write in two steps, for files saved together: the bytes of each written
  // first, then each flushed, so that the disk takes them in one go (one
  // journal commit on most file systems) rather than waiting for each file
  // in turn. WriteUnflushed makes `bytes` the whole new content, once,
  // without waiting for the disk; Flush flushes the temporary file to disk
  // (nothing for a target written through). Both throw FileError (kWrite).
  void WriteUnflushed(std::string_view bytes);
  void Flush();

  // Puts the new content in place. A regular file is replaced by renaming
  // the temporary file over it, after giving that the target's permission
  // bits, owner, group and extended attributes (ACLs among them). Where the
  // rename would lose something (the target has several hard links, or its
  // owner, group or an attribute cannot be given to the new file), the
  // content is written into the target instead; should that fail part-way,
  // the temporary file stays, with the complete content, and the error names
  // it. A target never written gets an empty content. Throws FileError.
  void Commit();

 private:
  // What the platform keeps while it saves, its temporary file above all;
  // each platform's pending_file.cpp defines it.
  struct Platform;

  void CreateTemporary();
  void WriteThrough();

  // A file, device or pipe: its device and inode (known on Linux only).
  struct FileIdentity {
    std::uintmax_t device = 0;
    std::uintmax_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
  };

  std::filesystem::path shown_;   // the path as given, for messages
  std::filesystem::path target_;  // the path with links followed
  bool writes_through_ = false;
  std::optional<FileIdentity> through_identity_;  // what is written through, where known
  std::string through_bytes_;     // what WriteThrough writes
  std::unique_ptr<Platform> platform_;
};

// Writes `bytes` as the whole content of `path`: a PendingFile prepared,
// written and committed at once.
void ReplaceFileContent(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files of every PendingFile not yet committed when
// SIGINT, SIGTERM, SIGHUP or SIGPIPE arrives, then ends the process with the
// signal's usual status. Signals that are ignored stay ignored. On Windows,
// the same for the console's Ctrl+C, Ctrl+Break and closing; Ctrl+C and
// Ctrl+Break end the process with 130, as a shell reports SIGINT.
void RemovePendingFilesOnSignals();

}  // namespace tessarin

#endif  // TESSARIN_PENDING_FILE_H_
