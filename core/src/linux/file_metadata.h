// The owner, mode and extended attributes (ACLs and security labels among
// them) that a file saved anew by a rename must carry over from the file it
// replaces, for PendingFile.
#ifndef TESSARIN_CORE_SRC_LINUX_FILE_METADATA_H_
#define TESSARIN_CORE_SRC_LINUX_FILE_METADATA_H_

#include <filesystem>

namespace tessarin::internal {

// Gives the new file open as `fd` what the file at `target` carries: its
// owner and group, its mode and its extended attributes; where no regular
// file is there yet, the mode a new file gets (0666 less the umask). Returns
// false when a rename over the target would lose something of it (a file
// with several hard links, an owner or an attribute that cannot be given).
[[nodiscard]] bool CopyMetadata(const std::filesystem::path& target, int fd);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_LINUX_FILE_METADATA_H_
