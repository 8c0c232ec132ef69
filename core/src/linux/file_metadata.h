// The owner, mode and extended attributes (ACLs and security labels among
// them) that a file saved anew by a rename must carry over from the file it
// replaces, for PendingFile.
#ifndef TESSARIN_CORE_SRC_LINUX_FILE_METADATA_H_
#define TESSARIN_CORE_SRC_LINUX_FILE_METADATA_H_

#include <filesystem>

namespace tessarin::internal {

// Gives the new file open as `fd` what the file at `target` carries.
// Returns false when a rename over the target would lose something of it.
[[nodiscard]] bool CopyMetadata(const std::filesystem::path& target, int fd);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_LINUX_FILE_METADATA_H_
