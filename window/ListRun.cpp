#include "ListRun.h"

#include <algorithm>
#include <future>
#include <limits>

#include "RunInput.h"
#include "Texts.h"
#include "WorkBeside.h"
#include "tessarin/messages.h"
#include "tessarin/pending_file.h"
#include "tessarin/process.h"

namespace tessarin::window {

namespace {

// How many steps of a run pass between two readings of the clock that
// decides whether pending events are handled.
constexpr std::uint64_t kStepsPerClockReading = 64;

}  // namespace

std::u16string CountText(bool white, tessarin::LinkList::Index count) {
  const std::string digits = std::to_string(count);
  return (white ? texts::kWhiteCount : texts::kBlackCount) +
         std::u16string(digits.begin(), digits.end());
}

// Holds the window in its running state for as long as a run lasts: the
// commands are off, the fields read-only, and the busy cursor shown. Every
// way out of the run, a failure included, restores all of it.
class ListRun::Guard {
 public:
  explicit Guard(ListRun& run) : run_(run) {
    run_.running_ = true;
    run_.view_.SetRunning(true);
    run_.view_.SetBusyCursor(true);
  }
  ~Guard() {
    EndBusyCursor();
    run_.running_ = false;
    run_.view_.SetRunning(false);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  void EndBusyCursor() {
    if (std::exchange(busy_, false)) run_.view_.SetBusyCursor(false);
  }

 private:
  ListRun& run_;
  bool busy_ = true;
};

// Shows a run's progress in the window: at the start the bar appears and the
// result boxes are emptied, each step moves the bar, and events are handled
// now and then so that the window redraws while the run is busy. Every way
// out of the run, a failure part-way included, hides the bar again and,
// once the boxes have been emptied, leaves counts that are those of the
// boxes.
class ListRun::Progress final : public tessarin::RunProgress {
 public:
  explicit Progress(ListRun& run) : run_(run) {}
  ~Progress() override {
    run_.view_.HideProgress();
    if (started_) run_.ShowCounts();
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Start(std::uint64_t steps) override {
    started_ = true;
    run_.StartProgress(steps);
    run_.view_.SetResults(tessarin::LinkList(), tessarin::LinkList(), [] {});
    run_.HandlePendingEvents();
  }
  void Step() override { run_.ProgressStep(); }
  void Idle() override { run_.HandlePendingEventsNowAndThen(); }

 private:
  ListRun& run_;
  bool started_ = false;
};

ListRun::ListRun(RunView& view, tessarin::CodePage code_page)
    : view_(view),
      code_page_(std::move(code_page)),
      evidence_(site_, expected_, [&view](bool busy) { view.SetBusyCursor(busy); }) {}

void ListRun::Run(std::u16string_view site_path, std::u16string_view expected_path) {
  if (tessarin::ListPathsRefused(site_path, expected_path)) {
    view_.ShowMessage(tessarin::Utf16Text(tessarin::Message::kNoListFiles));
    return;
  }
  Guard guard(*this);

  const std::filesystem::path site_file = view_.FilePath(site_path);
  const std::filesystem::path expected_file = view_.FilePath(expected_path);
  const auto handle_events = [this] { HandlePendingEvents(); };
  std::future<RunInput> reading =
      StartBeside([&] { return ReadRunInput(site_file, expected_file, code_page_); });
  RunInput input = AwaitHandlingEvents(reading, handle_events);
  evidence_.Clear();
  site_ = std::move(input.site);
  expected_ = std::move(input.expected);

  Progress progress(*this);
  tessarin::ResultLists results = tessarin::ProcessLists(site_, expected_, progress);
  view_.SetResults(std::move(results.white), std::move(results.black), handle_events);
  ShowCounts();
  evidence_.Keep(std::move(input.site_bytes), code_page_, site_file);

  guard.EndBusyCursor();
  view_.SetProgressPosition(progress_maximum_);
  view_.ShowMessage(RunDoneMessage(input, site_path, expected_path));
}

void ListRun::ShowCounts() {
  view_.ShowCountTexts(CountText(true, view_.ResultCount(true)),
                       CountText(false, view_.ResultCount(false)));
}

void ListRun::SaveList(const tessarin::LinkList& lines, const std::filesystem::path& path) const {
  lines.SaveToFile(path, code_page_);
}

void ListRun::SaveReport(const std::filesystem::path& path, char separator) {
  tessarin::ReplaceFileContent(path, evidence_.ReportCsv(separator));
}

void ListRun::StartProgress(std::uint64_t steps) {
  constexpr std::uint64_t kBarRange = std::numeric_limits<int>::max();
  progress_unit_ = std::max<std::uint64_t>(1, (steps + kBarRange - 1) / kBarRange);
  progress_done_ = 0;
  progress_maximum_ = static_cast<int>(steps / progress_unit_);
  view_.ShowProgress(progress_maximum_);
}

void ListRun::ProgressStep() {
  ++progress_done_;
  view_.SetProgressPosition(static_cast<int>(progress_done_ / progress_unit_));
  if (step_hook_) step_hook_(progress_done_);
  // A step takes well under a microsecond; reading the clock after each one
  // would cost more than the step.
  if (progress_done_ % kStepsPerClockReading == 0) HandlePendingEventsNowAndThen();
}

void ListRun::HandlePendingEvents() {
  view_.HandlePendingEvents();
  events_handled_ = std::chrono::steady_clock::now();
}

void ListRun::HandlePendingEventsNowAndThen() {
  if (std::chrono::steady_clock::now() - events_handled_ >= kEventInterval) HandlePendingEvents();
}

}  // namespace tessarin::window
