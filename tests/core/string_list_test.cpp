#include "tessarin/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tessarin {
namespace {

// Strings that fill blocks exactly, leave them full before an empty one,
// and ones longer than a block (kept apart), between ordinary ones.
std::vector<std::string> AwkwardStrings() {
  std::vector<std::string> strings = {"", "a", ""};
  std::size_t filled = 2;
  constexpr std::size_t kBlock = std::size_t{2} << 20;  // the largest block
  constexpr std::size_t kFirstBlock = 1024;
  strings.push_back(std::string(kFirstBlock - filled, 'b'));  // ends the first block exactly
  strings.push_back("");
  strings.push_back(std::string(kBlock + 5, 'c'));  // kept apart
  strings.push_back("");
  strings.push_back("after");
  strings.push_back(std::string(std::size_t{3} << 16, 'd'));
  strings.push_back(std::string(kBlock, 'e'));
  strings.push_back("last");
  return strings;
}

TEST(StringListTest, KeepsEveryStringWhateverItsLengthAndPlace) {
  const std::vector<std::string> strings = AwkwardStrings();
  StringList list;
  std::vector<std::string_view> views;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    EXPECT_EQ(list.Add(strings[i]), i);
    views.push_back(list[i]);
  }
  // Many more after them: the views taken stay good, and after a move.
  for (int k = 0; k < 20'000; ++k) list.Add("https://l" + std::to_string(k) + ".example/");
  const StringList moved = std::move(list);
  for (std::size_t i = 0; i < strings.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(moved[i], strings[i]);
    EXPECT_EQ(views[i].data(), moved[i].data());
  }
  EXPECT_EQ(moved.size(), strings.size() + 20'000);
  EXPECT_EQ(moved.back(), "https://l19999.example/");
  EXPECT_EQ(std::vector<std::string>(moved.begin(), moved.begin()).size(), 0u);
}

// Drained, a list hands out every string in order, whatever blocks hold
// them, and is empty after.
TEST(StringListTest, DrainsEveryStringInOrder) {
  const std::vector<std::string> strings = AwkwardStrings();
  StringList list;
  for (const std::string& text : strings) list.Add(text);
  std::vector<std::string> drained;
  list.Drain([&](std::string_view text) { drained.emplace_back(text); });
  EXPECT_EQ(drained, strings);
  EXPECT_TRUE(list.empty());
  list.Add("again");
  EXPECT_EQ(list[0], "again");
}

using Inserted = std::pair<std::size_t, bool>;

TEST(StringSetTest, NumbersEachDistinctStringOnceInTheOrderFirstAdded) {
  U16StringSet set;
  EXPECT_FALSE(set.Contains(u""));
  EXPECT_EQ(set.Insert(u"пример"), Inserted(0, true));
  EXPECT_EQ(set.Insert(u""), Inserted(1, true));
  EXPECT_EQ(set.Insert(u"пример"), Inserted(0, false));
  // Through many rehashes.
  for (int k = 0; k < 60'000; ++k) {
    const std::u16string text = u"s" + std::u16string(k % 7, u'x') + char16_t(k);
    ASSERT_EQ(set.Insert(text), Inserted(k + 2, true));
  }
  EXPECT_EQ(set.Find(u""), 1u);
  EXPECT_EQ(set.Find(std::u16string(u"s") + char16_t(5)), std::nullopt);
  EXPECT_EQ(set.Find(std::u16string(u"sxxxxx") + char16_t(5)), 7u);
  const U16StringList strings = set.TakeStrings();
  EXPECT_EQ(strings.size(), 60'002u);
  EXPECT_EQ(strings[0], u"пример");
  EXPECT_EQ(set.size(), 0u);
  EXPECT_FALSE(set.Contains(u"пример"));
}

}  // namespace
}  // namespace tessarin
