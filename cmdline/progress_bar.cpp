/*
 * Draws a bar from the counts that Start and Step keep. Refresh decides whether a drawing is due,
 * Draw builds the line, and Clear blanks as many characters as Draw recorded.
 */
#include "progress_bar.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tessarin::cmdline {

ProgressBar::ProgressBar(std::ostream& out, const ProgressSettings& settings)
    : out_(out), settings_(settings), start_(Clock::now()) {}

void ProgressBar::Refresh() {
  // Draw divides by total_, so nothing is drawn before Start has set a number of steps above 0.
  if (!settings_.enabled || total_ == 0) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < settings_.delay) return;
  if (drawn_width_ != 0 && now - last_draw_ < settings_.interval) return;
  last_draw_ = now;
  Draw();
}

void ProgressBar::Draw() {
  // "[#########-----------]  45% /", as wide as the terminal allows. The
  // last character turns at every drawing, showing that the run goes on
  // while the bar stands still.
  static constexpr std::string_view kSpinner = "|/-\\";
  // The text around the bar takes 9 characters: 40 columns give a bar of 31, and 80 give the most,
  // 50.
  const std::size_t width = static_cast<std::size_t>(std::clamp(settings_.columns - 9, 10, 50));
  // Steps beyond the total count as full; otherwise `width - filled` would wrap. 450 of 1000 at
  // width 50 fills 22 and shows 45%.
  const std::uint64_t done = std::min(done_, total_);
  const auto filled = static_cast<std::size_t>(done * width / total_);
  const auto percent = static_cast<unsigned>(done * 100 / total_);
  std::string line = "\r[";
  line.append(filled, '#');
  line.append(width - filled, '-');
  line += "] ";
  const std::string number = std::to_string(percent);
  line.append(3 - std::min<std::size_t>(3, number.size()), ' ');
  line += number;
  line += "% ";
  line += kSpinner[drawings_++ % kSpinner.size()];
  out_ << line << std::flush;
  // Leaves out the '\r', which takes no place on screen.
  drawn_width_ = line.size() - 1;
}

void ProgressBar::Clear() {
  if (drawn_width_ == 0) return;
  out_ << '\r' << std::string(drawn_width_, ' ') << '\r' << std::flush;
  drawn_width_ = 0;
}

}  // namespace tessarin::cmdline
