// The save contract of PendingFile, the same on both platforms: the target
// changes only on Commit, and nothing is left beside it. What each platform
// keeps of a replaced target, and the targets only it has, are in
// linux_pending_file_test.cpp and windows_files_test.cpp.
#include "tessarin/pending_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "temp_folder.h"
#include "tessarin/code_page.h"
#include "tessarin/errors.h"
#include "tessarin/link_list.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNew = "http://new.example\r\n";

class SaveContractTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
};

TEST_F(SaveContractTest, ReplacesOnlyOnCommitAndLeavesNothingBehind) {
  const fs::path target = folder_.Write("list.txt", "old\r\n");
  {
    PendingFile file(target);
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"list.txt"}) << "nothing before Write";
    file.Write(kNew);
    const std::vector<std::string> names = folder_.Names();
    ASSERT_EQ(names.size(), 2u) << "the temporary file sits beside the target";
    EXPECT_EQ(names[0].rfind(".tessarin-", 0), 0u) << names[0];
    EXPECT_EQ(folder_.Read("list.txt"), "old\r\n");
  }
  EXPECT_EQ(folder_.Read("list.txt"), "old\r\n") << "never committed";
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"list.txt"});

  PendingFile file(target);
  file.Write(kNew);
  file.Commit();
  EXPECT_EQ(folder_.Read("list.txt"), kNew);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"list.txt"});

  LinkList(u"fresh").SaveToFile(folder_.Path("fresh.txt"), CodePage("UTF-8"));
  EXPECT_EQ(folder_.Read("fresh.txt"), "fresh");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"fresh.txt", "list.txt"}));
}

// Nothing is created when the save is prepared, yet a target in a folder
// that is not there fails then, not once the results are ready.
TEST_F(SaveContractTest, TargetInAMissingFolderFailsWhenPrepared) {
  try {
    PendingFile file(folder_.path() / "missing" / "list.txt");
    ADD_FAILURE() << "prepared";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileError::Kind::kCreate);
  }
  EXPECT_TRUE(folder_.Names().empty());
}

}  // namespace
}  // namespace tessarin
