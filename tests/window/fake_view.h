// A window for the window logic's suites, without a toolkit: it records
// what a run or a collection shows, and answers their questions as a user
// would.
#ifndef TESSARIN_TESTS_WINDOW_FAKE_VIEW_H_
#define TESSARIN_TESTS_WINDOW_FAKE_VIEW_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SiteCollection.h"
#include "Texts.h"
#include "tessarin/link_list.h"

namespace tessarin::testing {

class FakeView final : public window::CollectView {
 public:
  // The answers.
  std::optional<std::u16string> address;
  std::optional<std::u16string> save_as;  // as the save dialog returns it
  bool stop_answer = true;
  std::function<void()> on_events;   // called as events are handled
  std::function<void()> on_message;  // called as a message is shown

  // What was shown.
  std::vector<std::u16string> messages;
  std::vector<std::u16string> offered_names;
  std::u16string site_path;
  int questions = 0;
  bool running = false;
  int running_changes = 0;  // calls of SetRunning
  bool busy_cursor = false;
  bool progress_shown = false;
  int progress_maximum = -1;
  int progress_position = -1;
  std::vector<int> positions;  // every position set, in order
  std::u16string white_count;  // the status bar's count texts
  std::u16string black_count;
  LinkList white;
  LinkList black;

  void SetRunning(bool on) override {
    running = on;
    ++running_changes;
  }
  void SetBusyCursor(bool busy) override { busy_cursor = busy; }
  void HandlePendingEvents() override {
    if (on_events) on_events();
  }
  void ShowMessage(std::u16string_view text) override {
    messages.emplace_back(text);
    if (on_message) on_message();
  }
  void ShowProgress(int maximum) override {
    progress_shown = true;
    progress_maximum = maximum;
    progress_position = 0;
  }
  void SetProgressPosition(int position) override {
    progress_position = position;
    positions.push_back(position);
  }
  void HideProgress() override { progress_shown = false; }
  void SetResults(LinkList new_white, LinkList new_black,
                  const std::function<void()>& /*handle_events*/) override {
    white = std::move(new_white);
    black = std::move(new_black);
  }
  [[nodiscard]] LinkList::Index ResultCount(bool is_white) const override {
    return (is_white ? white : black).Count();
  }
  void ShowCountTexts(std::u16string_view white_text, std::u16string_view black_text) override {
    white_count = white_text;
    black_count = black_text;
  }
  [[nodiscard]] std::filesystem::path FilePath(std::u16string_view typed) const override {
    return std::filesystem::path(std::u16string(typed));
  }

  std::optional<std::u16string> AskSiteAddress() override { return address; }
  bool AskYesNo(std::u16string_view question) override {
    EXPECT_EQ(question, window::texts::kStopCollecting);
    EXPECT_FALSE(busy_cursor);
    ++questions;
    return stop_answer;
  }
  std::optional<std::u16string> AskSitePath(std::u16string_view name) override {
    offered_names.emplace_back(name);
    return save_as;
  }
  void SetSitePath(std::u16string_view path) override { site_path = path; }
};

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_WINDOW_FAKE_VIEW_H_
