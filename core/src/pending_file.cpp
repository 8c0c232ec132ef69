#include "tessarin/pending_file.h"

namespace tessarin {

void ReplaceFileContent(const std::filesystem::path& path, std::string_view bytes) {
  PendingFile file(path);
  file.Write(bytes);
  file.Commit();
}

}  // namespace tessarin
