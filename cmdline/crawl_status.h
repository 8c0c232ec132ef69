// The progress of a crawl, shown on a terminal as one line redrawn in place:
//
//   pages 120 done, 48 queued; links 315; errors 2; 14.2 pages/s
//
// Nothing is drawn until the crawl has lasted `delay`, nor more often than
// once per `interval`, nor at all unless enabled (a terminal, no -q). It is
// also what stops the crawl: Stop() and Interrupt() may be called from a
// signal handler.
#ifndef TESSARIN_CMDLINE_CRAWL_STATUS_H_
#define TESSARIN_CMDLINE_CRAWL_STATUS_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <ostream>

#include "progress_bar.h"
#include "tessarin/web/crawler.h"

namespace tessarin::cmdline {

// The exit statuses of a crawl that an interrupt stopped, as shells give
// those of a process a signal ended: 128 and the signal's number.
inline constexpr int kInterruptedStatus = 130;  // SIGINT; Ctrl+C and Ctrl+Break on Windows
inline constexpr int kTerminatedStatus = 143;   // SIGTERM

class CrawlStatus : public web::CrawlProgress {
 public:
  // Draws on `out` as `settings` say; the crawl's clock starts here.
  CrawlStatus(std::ostream& out, const ProgressSettings& settings);
  ~CrawlStatus() override { Clear(); }
  CrawlStatus(const CrawlStatus&) = delete;
  CrawlStatus& operator=(const CrawlStatus&) = delete;

  // Turns the line off for good (-q).
  void Disable() { settings_.enabled = false; }

  void Advanced(const web::CrawlCounts& counts) override;

  // Removes the line from the screen, if it was drawn.
  void Clear();

  // Stops the crawl for an interrupt whose exit status is `exit_status`
  // (kInterruptedStatus, kTerminatedStatus); the first one counts. May be
  // called from a signal handler.
  void Interrupt(int exit_status);
  // Returns the exit status of a stopped crawl: that of the interrupt that
  // stopped it, kInterruptedStatus when none did.
  [[nodiscard]] int StopStatus() const;

  // Returns the counts the crawl last reported.
  [[nodiscard]] const web::CrawlCounts& Counts() const { return counts_; }

 private:
  using Clock = std::chrono::steady_clock;

  std::ostream& out_;
  ProgressSettings settings_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  std::size_t drawn_width_ = 0;  // characters on screen, 0 when none
  web::CrawlCounts counts_;
  std::atomic<int> stop_status_{0};  // 0 until interrupted
};

// While it lives, an interrupt stops the crawl that `status` watches
// (CrawlStatus::Interrupt, with the interrupt's exit status): on Linux
// SIGINT and SIGTERM, on Windows Ctrl+C and Ctrl+Break. A second one goes on
// to what was there before (the process ends as it would have, leaving no
// temporary file behind). One at a time.
class StopOnInterrupt {
 public:
  explicit StopOnInterrupt(CrawlStatus& status);
  ~StopOnInterrupt();
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;
};

}  // namespace tessarin::cmdline

#endif  // TESSARIN_CMDLINE_CRAWL_STATUS_H_
