// The report: the lists and the evidence of each entry.
#include "stages.h"

#include <algorithm>

#include "list_pair.h"
#include "tessarin/link_list.h"
#include "tessarin/report.h"

namespace tessarin::bench {

// MakeReport on the normalised lists and the site list as loaded: the search
// that finds the lists and the evidence together, then the hints. Its lists
// must be ClassifyLinks' lists.
void BM_Report(benchmark::State& state, ListPair* lists) {
  const auto report = [&] {
    return MakeReport(lists->raw_site(), lists->site(), lists->expected());
  };
  {
    const ReportRows rows = report();
    const auto white = std::count_if(rows.begin(), rows.end(), [](const ReportRow& row) {
      return row.white;
    });
    if (Failed(state, white == lists->white().Count() &&
                              static_cast<LinkList::Index>(rows.size()) - white ==
                                  lists->black().Count()
                          ? ""
                          : "the report's lists disagree with ClassifyLinks")) {
      return;
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(report());
  CountInput(state, *lists);
}

}  // namespace tessarin::bench
