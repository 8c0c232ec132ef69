// TempFolder: a fresh folder of its own for the files one test or benchmark
// writes, removed with everything in it when the object goes. Uses no test
// framework, so that the benchmarks can use it as well; failures throw, and a
// test reports the exception with its message.
#ifndef TESSARIN_TESTS_TEMP_FOLDER_H_
#define TESSARIN_TESTS_TEMP_FOLDER_H_

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tessarin::testing {

class TempFolder {
 public:
  // Creates a folder named `prefix` and six random characters in the system's
  // temporary folder (TMPDIR), readable by its owner alone.
  explicit TempFolder(std::string_view prefix = "tessarin-")
      : TempFolder(prefix, std::filesystem::temp_directory_path()) {}
  // The same in the folder `parent` (one in memory, say, where flushing a
  // file to disk costs nothing).
  TempFolder(std::string_view prefix, const std::filesystem::path& parent) {
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
  }
  // Removes the folder, first giving its owner back every right on the
  // folders below it that a test may have locked.
  ~TempFolder() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const auto unlock = [&](const fs::path& folder) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    };
    unlock(path_);
    for (fs::recursive_directory_iterator it(path_, ignored), end; it != end;
         it.increment(ignored)) {
      if (it->symlink_status(ignored).type() == fs::file_type::directory) unlock(it->path());
    }
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Returns the folder's absolute path.
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Returns the absolute path of `name` in the folder (`name` itself, if it
  // is absolute, as it may be in all that follow).
  [[nodiscard]] std::string Path(const std::filesystem::path& name) const {
    return (path_ / name).string();
  }

  // Writes `bytes` as the whole content of `name` and returns its path.
  std::string Write(const std::filesystem::path& name, std::string_view bytes) const {
    const std::string path = Path(name);
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path);
    return path;
  }

  // Returns the whole content of `name`.
  [[nodiscard]] std::string Read(const std::filesystem::path& name) const {
    const std::string path = Path(name);
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // Returns whether `name` exists in the folder.
  [[nodiscard]] bool Exists(const std::filesystem::path& name) const {
    return std::filesystem::exists(path_ / name);
  }

  // Returns the names directly in the folder, sorted: shows that a run left
  // nothing behind (a temporary file, say).
  [[nodiscard]] std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_TEMP_FOLDER_H_
