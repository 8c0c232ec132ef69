#include "tessarin/process.h"

#include <functional>
#include <string>
#include <utility>

#include "expected_search.h"
#include "grains.h"
#include "parallel.h"
#include "tessarin/classify.h"
#include "tessarin/normalize.h"
#include "tessarin/report.h"

namespace tessarin {
namespace {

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
  // A thread pays only where both the search to prepare and the site list
  // to normalise are a grain at least.
  const bool prepare_beside =
      static_cast<std::size_t>(site.Count()) >= internal::kNormalizeGrainLines &&
      static_cast<std::size_t>(expected.Count()) >= internal::kSearchSetupGrainEntries;
  const unsigned prepare_threads = prepare_beside ? options.threads : 1;
  if (with_report) {
    // The site list as loaded is kept for the report's rows: the normalised
    // lines go to a new list, far smaller than a copy of the loaded one.
    loaded_site = std::move(site);
    internal::RunBeside(
        prepare_threads, [&] { report_maker.emplace(expected, loaded_site->Count()); },
        [&] { site = NormalizedList(*loaded_site, step, options.threads); }, idle);
  } else {
    internal::RunBeside(prepare_threads, [&] { finder.emplace(expected, site.Count()); },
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
