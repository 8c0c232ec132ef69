// What a path names, for PendingFile: the descriptor a name such as
// /dev/stdout stands for, the file at the end of symbolic links, the folder
// a new file goes into, and whether a new name fits.
#ifndef TESSARIN_CORE_SRC_LINUX_TARGET_PATHS_H_
#define TESSARIN_CORE_SRC_LINUX_TARGET_PATHS_H_

#include <sys/stat.h>

#include <filesystem>

namespace tessarin::internal {

// Returns whether `file` is the null device: whatever is written there
// vanishes, so results sent there together mix nothing (a script that wants
// only the exit status sends both lists there).
[[nodiscard]] bool IsNullDevice(const struct stat& file);

// Returns the descriptor of this process that `path` names (/dev/stdin,
// /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/PID/fd/N with
// our own PID), or -1.
[[nodiscard]] int DescriptorNamed(const std::filesystem::path& path);

// Follows symbolic links from `shown` to the file they name, which need not
// exist yet, stopping at a path that names a descriptor (`descriptor` then
// receives it). Throws FileError (ELOOP) for links that never end.
std::filesystem::path FollowLinks(const std::filesystem::path& shown, int& descriptor);

// Returns the folder that holds `path`: its parent, or "." for a bare name.
[[nodiscard]] std::filesystem::path FolderOf(const std::filesystem::path& path);

// Returns whether the file system cannot hold a new file at `path`, which
// a lookup found missing: its name is longer than its folder takes, or the
// whole path longer than the system takes. (Some file systems answer such a
// lookup with ENOENT rather than ENAMETOOLONG.)
[[nodiscard]] bool NameTooLong(const std::filesystem::path& path);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_LINUX_TARGET_PATHS_H_
