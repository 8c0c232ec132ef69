#include "tessarin/link_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_text.h"

namespace tessarin {
namespace {

using testing::U8;

TEST(LinkListTest, CountsPiecesLessOneTrailingEmptyPiece) {
  const struct {
    std::u16string text;
    LinkList::Index count;
  } cases[] = {
      {u"", 0},       {u"a", 1},          {u"a\r\n", 1},  {u"a\r\n\r\n", 2},
      {u"\r\n", 1},   {u"a\r\nb", 2},     {u"\r\n\r\n", 2}, {u"a\rb\nc", 1},
      {u"a\r\nb\r\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    const LinkList list(c.text);
    EXPECT_EQ(list.Count(), c.count);
    EXPECT_EQ(list.Text(), c.text);
  }
}

TEST(LinkListTest, GetReadsPiecesCappedAndNeverFails) {
  const std::u16string long_line(5000, u'x');
  const LinkList list(u"a\r\n\r\n" + long_line + u"\r\n");
  EXPECT_EQ(list.Get(0), u"a");
  EXPECT_EQ(list.Get(1), u"");
  EXPECT_EQ(list.Get(2), long_line.substr(0, 4096));
  EXPECT_EQ(list.Get(3), u"");  // the trailing empty piece
  EXPECT_EQ(list.Get(4), u"");
  EXPECT_EQ(list.Get(-1), u"");
  EXPECT_EQ(list.Text(), u"a\r\n\r\n" + long_line + u"\r\n");  // held whole
}

TEST(LinkListTest, AddAppendsAndReturnsIndex) {
  const struct {
    std::u16string before;
    std::u16string after;
    LinkList::Index index;
  } cases[] = {
      {u"", u"b\r\n", 0},
      {u"a\r\n", u"a\r\nb\r\n", 1},
      {u"a", u"a\r\nb", 1},  // still no final CR LF
      {u"a\r\n\r\n", u"a\r\n\r\nb\r\n", 2},
      {u"\r\n", u"\r\nb\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.before));
    LinkList list(c.before);
    EXPECT_EQ(list.Add(u"b"), c.index);
    EXPECT_EQ(list.Text(), c.after);
  }
}

TEST(LinkListTest, ClearThenAddEndsEveryLineWithCrLf) {
  LinkList list(u"old\r\ntext");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), u"");
  EXPECT_EQ(list.Add(u"a"), 0);
  EXPECT_EQ(list.Add(u"b"), 1);
  EXPECT_EQ(list.Text(), u"a\r\nb\r\n");
  EXPECT_EQ(list.Count(), 2);
}

TEST(LinkListTest, InsertFollowsThePieceRules) {
  const struct {
    std::u16string before;
    LinkList::Index index;
    std::u16string after;
  } cases[] = {
      {u"a\r\nb", 0, u"x\r\na\r\nb"},
      {u"a\r\nb", 1, u"a\r\nx\r\nb"},
      {u"a\r\nb", 2, u"a\r\nb\r\nx"},        // after a non-empty last piece
      {u"a\r\nb", 3, u"a\r\nb"},             // no piece 2: nothing
      {u"a\r\nb", -1, u"a\r\nb"},
      {u"a\r\n", 1, u"a\r\nx\r\n"},          // the empty last piece exists
      {u"a\r\n", 2, u"a\r\n"},               // piece 1 is empty: nothing
      {u"", 0, u"x\r\n"},
      {u"", 1, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.before) + " at " + std::to_string(c.index));
    LinkList list(c.before);
    list.Insert(c.index, u"x");
    EXPECT_EQ(list.Text(), c.after);
  }
}

TEST(LinkListTest, PutReplacesExistingPiecesOnly) {
  const struct {
    std::u16string before;
    LinkList::Index index;
    std::u16string value;
    std::u16string after;
  } cases[] = {
      {u"a\r\n\r\nb", 1, u"x", u"a\r\nx\r\nb"},
      {u"a\r\nb", 5, u"x", u"a\r\nb"},
      {u"a\r\nb", -1, u"x", u"a\r\nb"},
      {u"a\r\nb", 0, u"longer line", u"longer line\r\nb"},
      {u"abc\r\nb", 0, u"", u"\r\nb"},
      {u"a\r\n", 1, u"x", u"a\r\nx"},        // the trailing empty piece exists
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.before));
    LinkList list(c.before);
    list.Put(c.index, c.value);
    EXPECT_EQ(list.Text(), c.after);
  }
}

TEST(LinkListTest, PutAndInsertAcceptViewsOfTheListItself) {
  LinkList list(u"first line\r\nsecond\r\n");
  for (int i = 0; i < 2000; ++i) list.Put(1, list.View(0));  // grows, then repacks
  list.Insert(0, list.View(1));
  EXPECT_EQ(list.Text(), u"first line\r\nfirst line\r\nfirst line\r\n");
}

// Random operations on the list against a plain vector of pieces that
// follows the rules literally.
TEST(LinkListTest, AgreesWithAPlainModelUnderRandomOperations) {
  std::mt19937 random(7);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::u16string words[] = {u"", u"a", u"bc", u"a longer line than the rest", u"\u0416"};
  for (int round = 0; round < 200; ++round) {
    LinkList list;
    std::vector<std::u16string> model{u""};
    const auto count = [&] {
      return static_cast<LinkList::Index>(model.size()) - (model.back().empty() ? 1 : 0);
    };
    for (int op = 0; op < 60; ++op) {
      const std::u16string& word = words[pick(5)];
      const LinkList::Index i = pick(8) - 1;
      const bool exists = i >= 0 && static_cast<std::size_t>(i) < model.size();
      switch (pick(4)) {
        case 0:
          if (exists) model[static_cast<std::size_t>(i)] = word;
          list.Put(i, word);
          break;
        case 1:
          if (exists) {
            model.insert(model.begin() + i, word);
          } else if (i >= 1 && static_cast<std::size_t>(i) == model.size() &&
                     !model.back().empty()) {
            model.push_back(word);
          }
          list.Insert(i, word);
          break;
        case 2: {
          const LinkList::Index expected_index = count();
          if (model.back().empty()) {
            model.insert(model.end() - 1, word);
          } else {
            model.push_back(word);
          }
          ASSERT_EQ(list.Add(word), expected_index);
          break;
        }
        default:
          if (pick(10) == 0) {
            model.assign(1, u"");
            list.Clear();
          }
      }
      std::u16string text;
      for (std::size_t k = 0; k < model.size(); ++k) text += (k ? u"\r\n" : u"") + model[k];
      ASSERT_EQ(U8(list.Text()), U8(text)) << "round " << round << " op " << op;
      ASSERT_EQ(list.Count(), count());
    }
  }
}

TEST(LinkListTest, FromFileTextBreaksAtEveryKindOfLineEnd) {
  const struct {
    std::u16string file_text;
    std::u16string list_text;
  } cases[] = {
      {u"a\r\nb", u"a\r\nb"},
      {u"a\r\nb\r\n", u"a\r\nb\r\n"},
      {u"a\r\nb\r\n\r\n", u"a\r\nb\r\n\r\n"},
      {u"a\n\rb", u"a\r\n\r\nb"},
      {u"a\rb", u"a\r\nb"},
      {u"a\r\r\nb", u"a\r\n\r\nb"},
      {u"a\nb\n", u"a\r\nb\r\n"},
      {u"\r", u"\r\n"},
      {std::u16string(u"a\0b\r\nc", 6), u"a"},
      {std::u16string(u"\0abc", 4), u""},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.file_text));
    EXPECT_EQ(LinkList::FromFileText(c.file_text).Text(), c.list_text);
  }
  EXPECT_EQ(LinkList::FromFileText(std::u16string_view(u"a\rb\n")).Count(), 2);
}

}  // namespace
}  // namespace tessarin
