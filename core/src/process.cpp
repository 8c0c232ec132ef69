#include "tessarin/process.h"

#include <chrono>
#include <functional>
#include <future>
#include <system_error>
#include <string>
#include <utility>

#include "expected_search.h"
#include "parallel.h"
#include "tessarin/classify.h"
#include "tessarin/normalize.h"
#include "tessarin/report.h"

namespace tessarin {
namespace {

// The shortest site list for which the search is prepared on a thread of
// its own while the list is normalised.
constexpr LinkList::Index kSiteLinesWorthAThread = 16384;

// How often a run that waits for a thread of its own tells its progress that
// it is idle.
constexpr std::chrono::milliseconds kIdleInterval(15);

RunProgress& NoProgress() {
  static RunProgress none;
  return none;
}

// Tells `progress` how many steps a run on lists of these sizes takes.
void StartRun(RunProgress& progress, const LinkList& site, const LinkList& expected) {
  progress.Start(static_cast<std::uint64_t>(site.Count()) +
                 2 * static_cast<std::uint64_t>(expected.Count()) + 1);
}

// The rest of a run once both lists are normalised: `search` decides which
// entries are found.
ResultLists SortEntries(const LinkList& site, const LinkList& expected, RunProgress& progress,
                        const internal::ExpectedSearch& search) {
  progress.Step();
  // The search runs a while before its first step: a moment to redraw.
  progress.Idle();
  ResultLists results;
  const auto idle = [&progress] { progress.Idle(); };
  AppendResults(search(site, expected, idle), expected, results.white, results.black,
                [&progress] { progress.Step(); });
  return results;
}

// Runs `prepare` on a thread of its own while this one runs `work`, when
// `threads` allows more than one, calling `idle` now and then should this
// one finish first; rethrows what either threw once both are done. On one
// thread, or without a thread to be had, runs one after the other.
void PrepareWhile(unsigned threads, const std::function<void()>& prepare,
                  const std::function<void()>& work, const std::function<void()>& idle) {
  std::future<void> preparing;
  if (internal::ThreadsToUse(threads) > 1) {
    try {
      preparing = std::async(std::launch::async, prepare);
    } catch (const std::system_error&) {
      // No thread to spare: prepared below, on this one.
    }
  }
  if (!preparing.valid()) prepare();
  work();  // should it throw, `preparing` is waited for on the way out
  if (!preparing.valid()) return;
  while (preparing.wait_for(kIdleInterval) != std::future_status::ready) idle();
  preparing.get();
}

}  // namespace

ResultLists internal::ProcessLists(LinkList& site, LinkList& expected, RunProgress& progress,
                                   const ExpectedSearch& search) {
  StartRun(progress, site, expected);
  const auto step = [&progress] { progress.Step(); };
  NormalizeList(expected, step, 0);
  NormalizeList(site, step, 0);
  return SortEntries(site, expected, progress, search);
}

ResultLists ProcessLists(LinkList& site, LinkList& expected, RunProgress& progress,
                         const RunOptions& options) {
  StartRun(progress, site, expected);
  const auto step = [&progress] { progress.Step(); };
  const auto idle = [&progress] { progress.Idle(); };
  const bool with_report = options.report == RunReport::kRows;
  // The expected list first: the search is then prepared for its entries on
  // a thread of its own while the site list is normalised.
  NormalizeList(expected, step, options.threads);
  std::optional<LinkList> loaded_site;
  std::optional<ExpectedFinder> finder;
  std::optional<ReportMaker> report_maker;
  // A thread costs more than it saves on a short site list.
  const unsigned prepare_threads = site.Count() < kSiteLinesWorthAThread ? 1 : options.threads;
  if (with_report) {
    // The site list as loaded is kept for the report's rows: the normalised
    // lines go to a new list, far smaller than a copy of the loaded one.
    loaded_site = std::move(site);
    PrepareWhile(prepare_threads, [&] { report_maker.emplace(expected, loaded_site->Count()); },
                 [&] { site = NormalizedList(*loaded_site, step, options.threads); }, idle);
  } else {
    PrepareWhile(prepare_threads, [&] { finder.emplace(expected, site.Count()); },
                 [&] { NormalizeList(site, step, options.threads); }, idle);
  }

  ReportRows rows;
  const auto search = [&](const LinkList& normal_site, const LinkList& normal_expected,
                          const std::function<void()>& search_idle) {
    if (!with_report) return finder->Find(normal_site, search_idle, options.threads);
    // The report's search decides the lists too.
    rows = report_maker->Make(*loaded_site, normal_site, search_idle, options.threads);
    std::vector<bool> found(static_cast<std::size_t>(normal_expected.Count()), false);
    for (const ReportRow& row : rows) {
      found[static_cast<std::size_t>(row.expected_line)] = row.white;
    }
    return found;
  };
  ResultLists results = SortEntries(site, expected, progress, search);
  if (with_report) results.report = std::move(rows);
  return results;
}

ResultLists ProcessLists(LinkList& site, LinkList& expected) {
  return ProcessLists(site, expected, NoProgress());
}

}  // namespace tessarin
