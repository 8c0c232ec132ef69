// The progress of a crawl, shown on a terminal as one line redrawn in place:
//
//   pages 120 done, 48 queued; links 315; errors 2; 14.2 pages/s
//
// Nothing is drawn until the crawl has lasted `delay`, nor more often than
// once per `interval`, nor at all unless enabled (a terminal, no -q). It is
// also what stops the crawl: Stop() may be called from a signal handler.
#ifndef TESSARIN_CLI_CRAWL_STATUS_H_
#define TESSARIN_CLI_CRAWL_STATUS_H_

#include <chrono>
#include <cstddef>
#include <ostream>

#include "progress_bar.h"
#include "tessarin/web/crawler.h"

namespace tessarin::cli {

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

 private:
  using Clock = std::chrono::steady_clock;

  std::ostream& out_;
  ProgressSettings settings_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  std::size_t drawn_width_ = 0;  // characters on screen, 0 when none
};

// While it lives, an interrupt stops the crawl that `status` watches: on
// Linux SIGINT and SIGTERM, on Windows Ctrl+C and Ctrl+Break. A second one
// goes on to what was there before (the process ends as it would have,
// leaving no temporary file behind). One at a time.
class StopOnInterrupt {
 public:
  explicit StopOnInterrupt(CrawlStatus& status);
  ~StopOnInterrupt();
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;
};

}  // namespace tessarin::cli

#endif  // TESSARIN_CLI_CRAWL_STATUS_H_
