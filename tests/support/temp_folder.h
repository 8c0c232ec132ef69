// TempFolder: a fresh folder of its own for the files one test or benchmark
// writes, removed with everything in it when the object goes. Uses no test
// framework, so that the benchmarks can use it as well; failures throw, and a
// test reports the exception with its message.
#ifndef TESSARIN_TESTS_SUPPORT_TEMP_FOLDER_H_
#define TESSARIN_TESTS_SUPPORT_TEMP_FOLDER_H_

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tessarin::testing {

// Returns the text of `path` in UTF-8: its bytes as they are on Linux.
inline std::string Utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class TempFolder {
 public:
  // Creates a folder named `prefix` and six random characters in the system's
  // temporary folder (TMPDIR, TEMP), readable by its owner alone.
  explicit TempFolder(std::string_view prefix = "tessarin-")
      : TempFolder(prefix, std::filesystem::temp_directory_path()) {}
  // The same in the folder `parent` (one in memory, say, where flushing a
  // file to disk costs nothing).
  TempFolder(std::string_view prefix, const std::filesystem::path& parent) {
    namespace fs = std::filesystem;
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::string name(prefix);
      for (int k = 0; k < 6; ++k) name += kLetters[random() % kLetters.size()];
      const fs::path candidate = parent / name;
      std::error_code error;
      if (fs::create_directory(candidate, error)) {
        path_ = candidate;
      } else if (error) {
        throw std::system_error(error, "cannot create " + Utf8Text(candidate));
      }
    }
    if (path_.empty()) throw std::runtime_error("no free folder name in " + Utf8Text(parent));
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
  }
  // Removes the folder, first giving its owner back every right on the
  // folders and files below it that a test may have locked (a read-only
  // file cannot be removed on Windows).
  ~TempFolder() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const auto unlock = [&](const fs::path& entry) {
      fs::permissions(entry, fs::perms::owner_all, fs::perm_options::add, ignored);
    };
    unlock(path_);
    for (fs::recursive_directory_iterator it(path_, ignored), end; it != end;
         it.increment(ignored)) {
      const fs::file_type type = it->symlink_status(ignored).type();
      if (type == fs::file_type::directory || type == fs::file_type::regular) unlock(it->path());
    }
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Returns the folder's absolute path.
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Returns the absolute path of `name` in the folder (`name` itself, if it
  // is absolute, as it may be in all that follow), in UTF-8. On Windows, a
  // name beyond ASCII must come as a path made from UTF-8 (u8"...").
  [[nodiscard]] std::string Path(const std::filesystem::path& name) const {
    return Utf8Text(path_ / name);
  }

  // Writes `bytes` as the whole content of `name` and returns its path.
  std::string Write(const std::filesystem::path& name, std::string_view bytes) const {
    std::ofstream file(path_ / name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw std::runtime_error("cannot write " + Path(name));
    return Path(name);
  }

  // Returns the whole content of `name`.
  [[nodiscard]] std::string Read(const std::filesystem::path& name) const {
    std::ifstream file(path_ / name, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + Path(name));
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
      names.push_back(Utf8Text(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_SUPPORT_TEMP_FOLDER_H_
