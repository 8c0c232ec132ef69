// The window's processing run without a toolkit: the refusal of missing or
// equal paths, the run with its progress, counts and closing message, the
// window as the run found it after a list that cannot be read, the window
// consistent after a failure part-way, and the saving of a result box.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "ListRun.h"
#include "fake_view.h"
#include "temp_folder.h"
#include "tessarin/code_page.h"
#include "tessarin/errors.h"
#include "test_text.h"
#include "window_cases.h"

namespace tessarin::window {
namespace {

using tessarin::testing::FakeView;
using tessarin::testing::TempFolder;
using tessarin::testing::U16;

constexpr char16_t kRunDone[] = u"Обработка списков ссылок выполнена!";

class ListRunTest : public ::testing::Test {
 protected:
  ListRunTest() : run_(view_, tessarin::CodePage::FromLocale("ru_RU.UTF-8", "UTF-8")) {}

  // Writes `bytes` to the file `name`; returns its path as the user would
  // type it.
  std::u16string Write(const std::string& name, const std::string& bytes) {
    files_.Write(name, bytes);
    return Typed(name);
  }
  std::u16string Typed(const std::string& name) {
    const std::filesystem::path path = files_.Path(name);
    return path.u16string();
  }
  // A run of one site line and two expected ones: a.example in the White
  // List, b.example in the Black List, after six steps.
  void RunFirst() {
    run_.Run(Write("site.txt", "http://a.example/\r\n"),
             Write("expected.txt", "a.example\r\nb.example\r\n"));
    ASSERT_EQ(view_.white.Text(), u"http://a.example\r\n");
    view_.messages.clear();
  }
  // Expects the window out of its running state, as every run leaves it.
  void ExpectIdle() {
    EXPECT_FALSE(run_.Running());
    EXPECT_FALSE(view_.running);
    EXPECT_FALSE(view_.busy_cursor);
    EXPECT_FALSE(view_.progress_shown);
  }

  TempFolder files_;
  FakeView view_;
  ListRun run_;
};

TEST_F(ListRunTest, RunShowsResultsCountsProgressAndAMessage) {
  for (const auto& c : window_cases::kRun) {
    SCOPED_TRACE(c.name);
    view_ = {};
    view_.white = tessarin::LinkList(u"old\r\n");
    bool events_while_running = false;
    view_.on_events = [&] { events_while_running = view_.running && view_.busy_cursor; };
    // While the message is open: the bar full, the cursor back, the
    // commands still off.
    bool state_at_message = false;
    view_.on_message = [&] {
      state_at_message = view_.progress_shown && view_.progress_maximum == c.maximum &&
                         view_.progress_position == c.maximum && !view_.busy_cursor &&
                         view_.running;
    };
    run_.Run(Write("site.txt", c.site), Write("expected.txt", c.expected));

    EXPECT_EQ(view_.messages, std::vector<std::u16string>{kRunDone});
    EXPECT_TRUE(state_at_message);
    EXPECT_TRUE(events_while_running);
    // Each step moves the bar by exactly one; the end leaves it full.
    std::vector<int> steps;
    for (int i = 1; i <= c.maximum; ++i) steps.push_back(i);
    steps.push_back(c.maximum);
    EXPECT_EQ(view_.positions, steps);
    EXPECT_EQ(view_.white.Text(), c.white);
    EXPECT_EQ(view_.black.Text(), c.black);
    EXPECT_EQ(view_.white_count, u"Ссылок (White List) " + U16(std::to_string(c.white_count)));
    EXPECT_EQ(view_.black_count, u"Ссылок (Black List) " + U16(std::to_string(c.black_count)));
    ExpectIdle();
    EXPECT_TRUE(run_.OffersEvidence());
  }
}

TEST_F(ListRunTest, MessageNamesListsNotReadAsUtf8) {
  for (const auto& c : window_cases::kNotUtf8) {
    SCOPED_TRACE(c.name);
    view_.messages.clear();
    const std::u16string expected = Write("expected.txt", c.expected);
    run_.Run(Write("site.txt", "http://пример.рф/\r\n"), expected);
    std::u16string text = kRunDone;
    if (!c.before_path.empty() || !c.after_path.empty()) {
      text += u"\n" + c.before_path + expected + c.after_path;
    }
    EXPECT_EQ(view_.messages, std::vector<std::u16string>{text});
    EXPECT_EQ(view_.white.Text(), u"http://пример.рф\r\n");
  }
}

TEST_F(ListRunTest, RefusesMissingOrEqualPathsAndChangesNothing) {
  view_.white = tessarin::LinkList(u"kept\r\n");
  for (const auto& c : window_cases::kPathRefusal) {
    SCOPED_TRACE(c.name);
    view_.messages.clear();
    run_.Run(c.site, c.expected);
    EXPECT_EQ(view_.messages,
              std::vector<std::u16string>{u"Не выбраны файлы списков ссылок или неверно указаны пути!"});
    EXPECT_EQ(view_.running_changes, 0);
    EXPECT_FALSE(view_.busy_cursor);
    EXPECT_EQ(view_.progress_maximum, -1);
    EXPECT_EQ(view_.white.Text(), u"kept\r\n");
    EXPECT_FALSE(run_.OffersEvidence());
  }
}

// A list that cannot be read is thrown on with the window as the run found
// it: the commands back, the last run's results, counts and details kept.
TEST_F(ListRunTest, AListThatCannotBeReadKeepsTheLastRun) {
  RunFirst();
  const std::u16string details = run_.Explain(u"http://a.example", true);
  ASSERT_EQ(details,
            u"Ссылка http://a.example найдена в строке 1 списка ссылок сайта:\n"
            u"http://a.example/\nСтрок с этой ссылкой: 1.");
  const std::vector<int> positions = view_.positions;
  std::filesystem::create_directory(files_.Path("folder"));
  const struct {
    const char* name;
    std::u16string site;
    std::u16string expected;
  } cases[] = {
      {"site list missing", Typed("missing.txt"), Typed("expected.txt")},
      {"expected list is a folder", Write("other site.txt", "http://z.example/\r\n"),
       Typed("folder")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(run_.Run(c.site, c.expected), tessarin::FileError);
    ExpectIdle();
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(view_.positions, positions);  // no progress shown
    EXPECT_EQ(view_.white.Text(), u"http://a.example\r\n");
    EXPECT_EQ(view_.black.Text(), u"http://b.example\r\n");
    EXPECT_EQ(view_.white_count, u"Ссылок (White List) 1");
    EXPECT_TRUE(run_.OffersEvidence());
    EXPECT_EQ(run_.Explain(u"http://a.example", true), details);
  }
}

// A failure part-way (no memory) is thrown on with the bar hidden, the
// commands back, the boxes emptied and counted, and no report offered.
TEST_F(ListRunTest, AFailurePartWayLeavesTheWindowConsistent) {
  // Steps 1 to 3 normalise, 4 lies between, 5 and 6 classify.
  for (const std::uint64_t fail_at : {1, 6}) {
    SCOPED_TRACE(fail_at);
    RunFirst();
    ASSERT_EQ(view_.white_count, u"Ссылок (White List) 1");
    run_.SetStepHook([fail_at](std::uint64_t done) {
      if (done == fail_at) throw std::bad_alloc();
    });
    EXPECT_THROW(run_.Run(Typed("site.txt"), Typed("expected.txt")), std::bad_alloc);
    run_.SetStepHook(nullptr);
    ExpectIdle();
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(view_.white.Text(), u"");
    EXPECT_EQ(view_.black.Text(), u"");
    EXPECT_EQ(view_.white_count, u"Ссылок (White List) 0");
    EXPECT_EQ(view_.black_count, u"Ссылок (Black List) 0");
    EXPECT_FALSE(run_.OffersEvidence());
  }
}

TEST_F(ListRunTest, SaveListWritesTheLinesInTheListCodePage) {
  FakeView view;
  const ListRun run(view, tessarin::CodePage("windows-1251"));
  const tessarin::LinkList lines(u"http://пример.рф\r\nedited");
  run.SaveList(lines, files_.Path("saved.txt"));
  EXPECT_EQ(files_.Read("saved.txt"), "http://\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4\r\nedited");
  EXPECT_THROW(run.SaveList(lines, files_.Path("no folder/saved.txt")), tessarin::FileError);
}

}  // namespace

}  // namespace tessarin::window
