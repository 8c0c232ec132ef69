// Whole runs: from the files to the saved results, and on hostile lists in memory.
#include "stages.h"

#include <iostream>
#include <optional>

#include "hostile_lists.h"
#include "list_pair.h"
#include "tessarin/link_list.h"
#include "tessarin/process.h"
#include "tessarin/result_files.h"

namespace tessarin::bench {

namespace {

// A whole run as the batch command does it: load both files, normalise both
// lists, classify, save both results (and with RunReport::kRows the report,
// in CSV).
void WholeRun(benchmark::State& state, ListPair* lists, RunReport report) {
  const ScratchFolder folder;
  const auto run = [&] {
    const ResultOption targets[] = {
        {"--white", (folder.path() / "white.txt").string()},
        {"--black", (folder.path() / "black.txt").string()},
        {"--report", report == RunReport::kRows
                         ? std::optional((folder.path() / "report.csv").string())
                         : std::nullopt}};
    ResultFiles result_files(targets, std::cout);
    LinkList site, expected;
    site.LoadFromFile(lists->site_path(), lists->code_page());
    expected.LoadFromFile(lists->expected_path(), lists->code_page());
    RunProgress no_progress;
    ResultLists results = ProcessLists(site, expected, no_progress, {.report = report});
    SaveResultLists(result_files, results, {.code_page = lists->code_page()});
    return results;
  };
  {
    const ResultLists results = run();
    if (Failed(state, results.white == lists->white() && results.black == lists->black()
                          ? ""
                          : "the whole run disagrees with the stages")) {
      return;
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(run());
  CountInput(state, *lists);
}

// A whole run in memory on hostile lists (MakeHostileLists) of
// state.range(0) entries and state.range(1) site lines, without the report
// or with it: normalise, search, the result lists (and the rows).
void HostileRun(benchmark::State& state, HostileShape shape, RunReport report) {
  const HostileLists lists = MakeHostileLists(shape, state.range(0), state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    LinkList site = lists.site;
    LinkList expected = lists.expected;
    state.ResumeTiming();
    RunProgress no_progress;
    benchmark::DoNotOptimize(ProcessLists(site, expected, no_progress, {.report = report}));
  }
  state.SetItemsProcessed(state.iterations() * (state.range(0) + state.range(1)));
}

}  // namespace

void BM_WholeRun(benchmark::State& state, ListPair* lists) {
  WholeRun(state, lists, RunReport::kNone);
}

void BM_WholeRunReport(benchmark::State& state, ListPair* lists) {
  WholeRun(state, lists, RunReport::kRows);
}

void BM_HostileBoundedRun(benchmark::State& state) {
  HostileRun(state, HostileShape::kBounded, RunReport::kNone);
}
void BM_HostileBoundedRunReport(benchmark::State& state) {
  HostileRun(state, HostileShape::kBounded, RunReport::kRows);
}
void BM_HostileInsideRun(benchmark::State& state) {
  HostileRun(state, HostileShape::kInside, RunReport::kNone);
}
void BM_HostileInsideRunReport(benchmark::State& state) {
  HostileRun(state, HostileShape::kInside, RunReport::kRows);
}

}  // namespace tessarin::bench
