// Benchmarks of the link-processing stages on list files made by gen_lists,
// one file for each unit (stages.h), registered here.
//
//   bench/gen_lists --size S,M,L --out build-bench/data
//   build-bench/bin/tessarin_bench --benchmark_filter='/M$'
//
// The data folder (TESSARIN_BENCH_DATA, default <build>/data) holds one folder
// per size with site.txt and expected.txt in UTF-8; a folder NAME-cp1251 next
// to it adds a load benchmark in windows-1251. TESSARIN_BENCH_SIZES picks the
// sizes (default "S,M,L"); sizes without files are left out.
//
// Every stage is checked once on its real data before it is timed. Times are
// wall-clock. Bytes processed are the bytes of the two input files for every
// stage that reads or works on both lists (the expected file alone for
// SearchSetup), and the bytes written for the stages that save, so the rates
// of the reading stages compare with one another directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "list_pair.h"
#include "stages.h"

namespace tessarin::bench {
namespace {

// Site x expected lines up to which the nested scan is benchmarked at all,
// and up to which a single iteration of it is enough.
constexpr double kNestedScanLimit = 1e9;
constexpr double kNestedScanOneShot = 1e7;

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::vector<std::string> SplitSizes(const std::string& text) {
  std::vector<std::string> sizes;
  std::istringstream in(text);
  for (std::string size; std::getline(in, size, ',');) {
    if (!size.empty()) sizes.push_back(size);
  }
  return sizes;
}

bool HasLists(const fs::path& folder) {
  return fs::is_regular_file(folder / "site.txt") && fs::is_regular_file(folder / "expected.txt");
}

using Stage = void (*)(benchmark::State&, ListPair*);

// The pairs live as long as the program: benchmarks refer to them.
std::vector<std::unique_ptr<ListPair>>& AllPairs() {
  static std::vector<std::unique_ptr<ListPair>> pairs;
  return pairs;
}

void Register(const char* stage_name, Stage stage, ListPair* lists) {
  benchmark::RegisterBenchmark((std::string(stage_name) + "/" + lists->name()).c_str(), stage,
                               lists)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

// The hostile runs, with the report and without, side by side.
void RegisterHostile() {
  using Run = void (*)(benchmark::State&);
  const std::pair<const char*, Run> runs[] = {
      {"HostileBoundedRun", BM_HostileBoundedRun},
      {"HostileBoundedRunReport", BM_HostileBoundedRunReport},
      {"HostileInsideRun", BM_HostileInsideRun},
      {"HostileInsideRunReport", BM_HostileInsideRunReport},
  };
  for (const auto& [name, run] : runs) {
    benchmark::RegisterBenchmark(name, run)
        ->Args({1499, 2000})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

// Every stage timed on each pair of list files, and whether it is timed on
// the windows-1251 copies too (those that decode).
struct StageEntry {
  const char* name;
  Stage stage;
  bool on_code_page;
};
constexpr StageEntry kStages[] = {
    {"Read", BM_Read, false},
    {"Decode", BM_Decode, true},
    {"Load", BM_Load, true},
    {"Normalise", BM_Normalise, false},
    {"SearchSetup", BM_SearchSetup, false},
    {"FindExpected", BM_FindExpected, false},
    {"Classify", BM_Classify, false},
    {"Encode", BM_Encode, false},
    {"Save", BM_Save, false},
    {"Report", BM_Report, false},
    {"WholeRun", BM_WholeRun, false},
    {"WholeRunReport", BM_WholeRunReport, false},
};

void RegisterSize(const fs::path& data, const std::string& size) {
  const fs::path folder = data / size;
  if (HasLists(folder)) {
    ListPair* lists =
        AllPairs().emplace_back(std::make_unique<ListPair>(size, folder, "UTF-8")).get();
    for (const StageEntry& entry : kStages) Register(entry.name, entry.stage, lists);
    // The nested scan's cost is known from the sizes alone; it is only run
    // where it finishes in seconds.
    const double work = static_cast<double>(CountLines(lists->site_bytes())) *
                        static_cast<double>(CountLines(lists->expected_bytes()));
    if (work <= kNestedScanLimit) {
      auto* nested =
          benchmark::RegisterBenchmark(("NestedScan/" + size).c_str(), BM_NestedScan, lists);
      nested->Unit(benchmark::kMillisecond)->UseRealTime();
      if (work > kNestedScanOneShot) nested->Iterations(1);
    }
  }
  const fs::path cp1251 = data / (size + "-cp1251");
  if (HasLists(cp1251)) {
    ListPair* lists = AllPairs()
                          .emplace_back(std::make_unique<ListPair>(size + "-cp1251", cp1251,
                                                                   "windows-1251"))
                          .get();
    for (const StageEntry& entry : kStages) {
      if (entry.on_code_page) Register(entry.name, entry.stage, lists);
    }
  }
}

}  // namespace
}  // namespace tessarin::bench

int main(int argc, char** argv) {
  namespace bench = tessarin::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::filesystem::path data = bench::Env("TESSARIN_BENCH_DATA", TESSARIN_BENCH_DEFAULT_DATA);
  for (const std::string& size : bench::SplitSizes(bench::Env("TESSARIN_BENCH_SIZES", "S,M,L"))) {
    bench::RegisterSize(data, size);
  }
  bench::RegisterHostile();
  if (bench::AllPairs().empty()) {
    std::fprintf(stderr,
                 "No list files under %s, only the hostile lists made in memory; make them "
                 "with\n"
                 "  bench/gen_lists --size S,M,L --out %s\n",
                 data.c_str(), data.c_str());
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
