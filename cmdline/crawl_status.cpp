/*
 * Keeps the crawl's latest counts, draws them as one line, and holds the exit status of an
 * interrupt. Advanced stores the counts before it decides whether to draw, so Counts() is current
 * even with the display off. It shares drawn_width_ with Clear, which blanks that much and sets it
 * back to 0.
 */
#include "crawl_status.h"

#include <cstdio>
#include <string>

#include "tessarin/messages.h"

namespace tessarin::cmdline {

CrawlStatus::CrawlStatus(std::ostream& out, const ProgressSettings& settings)
    : out_(out), settings_(settings), start_(Clock::now()) {}

void CrawlStatus::Advanced(const web::CrawlCounts& counts) {
  counts_ = counts;
  if (!settings_.enabled) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < settings_.delay) return;
  // A width of 0 means no line is on screen, so the first drawing, or one after Clear, does not
  // wait for the interval.
  if (drawn_width_ != 0 && now - last_draw_ < settings_.interval) return;
  last_draw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f",
                seconds > 0 ? static_cast<double>(counts.pages_done) / seconds : 0.0);
  std::string shown = Text(Message::kCrawlProgress,
                           {std::to_string(counts.pages_done), std::to_string(counts.pages_queued),
                            std::to_string(counts.links), std::to_string(counts.errors), rate});
  const auto width = static_cast<std::size_t>(settings_.columns > 1 ? settings_.columns - 1 : 1);
  // Cut at a character's start: the Russian line is UTF-8.
  if (shown.size() > width) {
    std::size_t cut = width;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown.resize(cut);
  }
  // Spaces cover what a longer line left behind: 46 after 50 gets 4.
  const std::size_t padding = drawn_width_ > shown.size() ? drawn_width_ - shown.size() : 0;
  out_ << '\r' << shown << std::string(padding, ' ') << std::flush;
  drawn_width_ = shown.size();
}

void CrawlStatus::Clear() {
  if (drawn_width_ == 0) return;
  out_ << '\r' << std::string(drawn_width_, ' ') << '\r' << std::flush;
  drawn_width_ = 0;
}

void CrawlStatus::Interrupt(int exit_status) {
  int none = 0;
  // Replaces only 0, so a later interrupt keeps the first one's status. It is stored before Stop()
  // so that StopStatus() has it once the stop shows.
  stop_status_.compare_exchange_strong(none, exit_status);
  Stop();
}

int CrawlStatus::StopStatus() const {
  const int status = stop_status_.load();
  return status != 0 ? status : kInterruptedStatus;
}

}  // namespace tessarin::cmdline
