// One processing run: both loaded lists reduced to their hosts, the expected
// entries sorted into the White List and the Black List, with the report of
// report.h when it is asked for.
//
//   tessarin::LinkList site = ..., expected = ...;      // as loaded
//   const tessarin::ResultLists results = tessarin::ProcessLists(site, expected);
//
// Both programs run exactly this; they differ only in how they show progress
// and where they put the results (the batch command through result_files.h).
#ifndef TESSARIN_PROCESS_H_
#define TESSARIN_PROCESS_H_

#include <cstdint>
#include <optional>

#include "tessarin/link_list.h"
#include "tessarin/report.h"

namespace tessarin {

// Receives the progress of a run. Start comes first, once, with the number
// of steps the run takes: one per expected line and then one per site line
// while normalising, one in between, and one per expected line while
// classifying (site count + 2 x expected count + 1). Step then comes once
// after each, on the thread that called ProcessLists.
class RunProgress {
 public:
  virtual ~RunProgress() = default;
  // The run is about to take its first step; `steps` steps follow.
  virtual void Start(std::uint64_t steps) { static_cast<void>(steps); }
  // One more step is done.
  virtual void Step() {}
  // Called now and then, every few thousand site lines, while the search
  // over the site list runs between steps; a caller may redraw here.
  virtual void Idle() {}
};

// The results of a run.
struct ResultLists {
  LinkList white;  // the expected entries found, "http://" in front
  LinkList black;  // the expected entries missing, "http://" in front
  std::optional<ReportRows> report;  // the report rows, when asked for
};

// Whether a run makes the report as well.
enum class RunReport { kNone, kRows };

// How a run goes.
struct RunOptions {
  // Whether it makes the report rows as well: the one search then finds
  // both the lists and the evidence (MakeReport). The site list as loaded is
  // kept until the rows are made, `site` getting its normalised lines in a
  // new list (NormalizedList) instead. Without a report the run does no
  // work and takes no memory for one.
  RunReport report = RunReport::kNone;
  // How many threads, at most, normalise the lists, search the site list and
  // make the report's rows (work too small to pay for a thread runs on
  // fewer); 0 gives one per core. The results are the same whatever the
  // number.
  unsigned threads = 0;
};

// Runs the check on the two loaded lists: normalises every line of `site`
// and of `expected` in place, then classifies `expected` against `site`.
// Returns fresh results; reports progress to `progress`, on the calling
// thread only.
[[nodiscard]] ResultLists ProcessLists(LinkList& site, LinkList& expected, RunProgress& progress,
                                       const RunOptions& options = {});
// The same without progress.
[[nodiscard]] ResultLists ProcessLists(LinkList& site, LinkList& expected);

}  // namespace tessarin

#endif  // TESSARIN_PROCESS_H_
