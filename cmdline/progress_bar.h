// A text progress bar drawn on a terminal, for runs long enough to need one:
//
//   ProgressBar bar(std::cerr, settings);   // the run's clock starts here
//   bar.Start(steps);
//   for (...) { ...; bar.Step(); }
//   bar.Clear();                             // also done on destruction
//
// It is the batch command's RunProgress: ProcessLists drives it.
//
// Nothing is drawn until the run has lasted `delay`, and the bar is redrawn
// at most once per `interval`, so short runs and scripts see no output.
#ifndef TESSARIN_CMDLINE_PROGRESS_BAR_H_
#define TESSARIN_CMDLINE_PROGRESS_BAR_H_

#include <chrono>
#include <cstdint>
#include <ostream>

#include "tessarin/process.h"

namespace tessarin::cmdline {

struct ProgressSettings {
  bool enabled = false;  // true only when the stream is a terminal
  std::chrono::milliseconds delay{500};
  std::chrono::milliseconds interval{100};
  int columns = 80;  // the terminal's width
};

// Returns the settings for a bar on standard error: enabled when it is a
// terminal (a console on Windows), as wide as that is.
[[nodiscard]] ProgressSettings ProgressOnStandardError();

class ProgressBar : public RunProgress {
 public:
  ProgressBar(std::ostream& out, const ProgressSettings& settings);
  ~ProgressBar() override { Clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Sets the number of steps that make a full bar.
  void Start(std::uint64_t steps) override { total_ = steps; }

  // Counts one step. Cheap: the clock is looked at only once every
  // kLookMask + 1 steps.
  void Step() override {
    if ((++done_ & kLookMask) == 0 && settings_.enabled) Refresh();
  }

  // Redraws the bar if it is due.
  void Idle() override { Refresh(); }
  void Refresh();

  // Removes the bar from the screen, if it was drawn.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  // Low bits of the step count that are zero when the clock is looked at.
  static constexpr std::uint64_t kLookMask = 1023;

  void Draw();

  std::ostream& out_;
  ProgressSettings settings_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
  std::size_t drawings_ = 0;
  std::size_t drawn_width_ = 0;  // characters on screen, 0 when none
};

}  // namespace tessarin::cmdline

#endif  // TESSARIN_CMDLINE_PROGRESS_BAR_H_
