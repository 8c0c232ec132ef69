// A fresh folder for one test's files, removed with everything in it when the
// test ends.
#ifndef TESSARIN_TESTS_CLI_TEMP_FOLDER_H_
#define TESSARIN_TESTS_CLI_TEMP_FOLDER_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace tessarin::cli {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "tessarin-cli-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }

  // Returns the absolute path of `name` in the folder.
  [[nodiscard]] std::string Path(std::string_view name) const { return (root_ / name).string(); }

  void Write(std::string_view name, std::string_view bytes) const {
    std::ofstream file(Path(name), std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << Path(name);
  }

  [[nodiscard]] std::string Read(std::string_view name) const {
    std::ifstream file(Path(name), std::ios::binary);
    EXPECT_TRUE(file.good()) << Path(name) << " cannot be read";
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  [[nodiscard]] bool Exists(std::string_view name) const {
    return std::filesystem::exists(root_ / name);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace tessarin::cli

#endif  // TESSARIN_TESTS_CLI_TEMP_FOLDER_H_
