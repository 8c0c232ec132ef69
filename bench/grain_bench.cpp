// Where a thread starts to pay for each work that the core spreads over
// threads (core/internal/grains.h): the work timed on one thread, on two and on
// one per core, at sizes from a sixteenth of its grain to four grains, on
// prefixes of the L lists (cmake --build build --target tessarin_bench_data).
//
//   build/bin/tessarin_grain_bench                    # every core
//   taskset -c 0,1 build/bin/tessarin_grain_bench     # two cores
//   build/bin/tessarin_grain_bench --benchmark_filter='^Helper'
//
// A name reads WORK/SIZE/THREADS, SIZE in the grain's unit, THREADS 0 for one
// per core. Below two grains a work runs on one thread whatever THREADS
// says; at two grains and more, two threads should take less time than one.
// Helper/MICROSECONDS/THREADS is work that costs that many microseconds on
// one thread, spread over ParallelFor with no grain: where two threads first
// beat one, a thread has paid for itself, and a grain is that much work or
// more.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "first_touch.h"
#include "grains.h"
#include "parallel.h"
#include "temp_folder.h"
#include "tessarin/classify.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"
#include "tessarin/normalize.h"
#include "tessarin/report.h"
#include "tessarin/result_files.h"

namespace tessarin::bench {
namespace {

namespace fs = std::filesystem;
using internal::ParallelFor;

// The L lists, loaded once, and what the works are cut from.
class Lists {
 public:
  explicit Lists(const fs::path& folder)
      : site_bytes_(ReadListFile(folder / "site.txt")),
        expected_bytes_(ReadListFile(folder / "expected.txt")),
        site_(DecodeList(site_bytes_, CodePage("UTF-8"))),
        expected_(DecodeList(expected_bytes_, CodePage("UTF-8"))),
        normal_site_(NormalizedList(site_, {}, 0)),
        normal_expected_(NormalizedList(expected_, {}, 0)) {}

  // The first `bytes` bytes of the site file or a little more, up to a line
  // end.
  [[nodiscard]] std::string_view SiteBytes(std::size_t bytes) const {
    const std::size_t end = site_bytes_.find('\n', bytes);
    return std::string_view(site_bytes_).substr(0, end == std::string::npos ? end : end + 1);
  }
  [[nodiscard]] const LinkList& site() const { return site_; }
  [[nodiscard]] const LinkList& normal_site() const { return normal_site_; }
  [[nodiscard]] const LinkList& normal_expected() const { return normal_expected_; }

 private:
  std::string site_bytes_, expected_bytes_;
  LinkList site_, expected_, normal_site_, normal_expected_;
};

// The first `lines` lines of `list`, as a list of their own.
LinkList Prefix(const LinkList& list, std::size_t lines) {
  LinkList prefix;
  for (LinkList::Index i = 0; i < static_cast<LinkList::Index>(lines) && i < list.Count(); ++i) {
    prefix.Add(list.WholeView(i));
  }
  return prefix;
}

// ---- The works, each timed at `size` units of its grain on `threads`. ----

// Work that costs about `microseconds` on one thread, in 64 ranges.
void Helper(benchmark::State& state, const Lists*) {
  const auto microseconds = static_cast<std::size_t>(state.range(0));
  const auto threads = static_cast<unsigned>(state.range(1));
  // Some 1 ns a step on the machines measured; the time on one thread says.
  const std::size_t steps = microseconds * 1000 / 64;
  for (auto _ : state) {
    ParallelFor(
        64, 1, 1, threads,
        [steps](std::size_t begin, std::size_t end) {
          for (std::size_t range = begin; range < end; ++range) {
            std::uint64_t x = range + 1;
            for (std::size_t step = 0; step < steps; ++step) x ^= x << 13, x ^= x >> 7;
            benchmark::DoNotOptimize(x);
          }
        },
        nullptr);
  }
}

void Decode(benchmark::State& state, const Lists* lists) {
  const std::string_view bytes = lists->SiteBytes(static_cast<std::size_t>(state.range(0)));
  const CodePage utf8("UTF-8");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        DecodeList(bytes, utf8, nullptr, static_cast<unsigned>(state.range(1))));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void DecodeCodePage(benchmark::State& state, const Lists* lists) {
  const CodePage page("windows-1251");
  const LinkList prefix = LinkList::FromFileText(
      DecodeListBytes(lists->SiteBytes(static_cast<std::size_t>(state.range(0))), page));
  const std::string bytes = EncodeListText(prefix, page);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        DecodeList(bytes, page, nullptr, static_cast<unsigned>(state.range(1))));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// A fresh block of `size` pages, touched first on the threads and filled.
void FirstTouch(benchmark::State& state, const Lists*) {
  const auto units = static_cast<std::size_t>(state.range(0)) * 4096 / sizeof(char16_t);
  for (auto _ : state) {
    TextBuffer text;
    {
      const internal::FirstTouchOnThreads touch(static_cast<unsigned>(state.range(1)));
      text.assign(units, u'\0');
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(units * 2));
}

void Normalize(benchmark::State& state, const Lists* lists) {
  const LinkList prefix = Prefix(lists->site(), static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    LinkList list = prefix;
    state.ResumeTiming();
    NormalizeList(list, {}, static_cast<unsigned>(state.range(1)));
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * prefix.Count());
}

void Normalized(benchmark::State& state, const Lists* lists) {
  const LinkList prefix = Prefix(lists->site(), static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(NormalizedList(prefix, {}, static_cast<unsigned>(state.range(1))));
  }
  state.SetItemsProcessed(state.iterations() * prefix.Count());
}

// The search of `size` site lines for 10,000 expected entries.
void Search(benchmark::State& state, const Lists* lists) {
  const LinkList site = Prefix(lists->normal_site(), static_cast<std::size_t>(state.range(0)));
  const LinkList expected = Prefix(lists->normal_expected(), 10000);
  for (auto _ : state) {
    state.PauseTiming();
    ExpectedFinder finder(expected, site.Count());
    state.ResumeTiming();
    benchmark::DoNotOptimize(finder.Find(site, {}, static_cast<unsigned>(state.range(1))));
  }
  state.SetItemsProcessed(state.iterations() * site.Count());
}

// Preparing the search for `size` entries, on the calling thread: what runs
// beside the normalising of the site list.
void SearchSetup(benchmark::State& state, const Lists* lists) {
  const LinkList expected =
      Prefix(lists->normal_expected(), static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const ExpectedFinder finder(expected, lists->normal_site().Count());
    benchmark::DoNotOptimize(&finder);
  }
  state.SetItemsProcessed(state.iterations() * expected.Count());
}

// The report of `size` expected entries against ten times as many site lines
// (the L lists' proportion): its rows, and the same-site pass over both.
void Report(benchmark::State& state, const Lists* lists) {
  const auto entries = static_cast<std::size_t>(state.range(0));
  const LinkList loaded_site = Prefix(lists->site(), 10 * entries);
  const LinkList site = Prefix(lists->normal_site(), 10 * entries);
  const LinkList expected = Prefix(lists->normal_expected(), entries);
  for (auto _ : state) {
    state.PauseTiming();
    ReportMaker maker(expected, site.Count());
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        maker.Make(loaded_site, site, {}, static_cast<unsigned>(state.range(1))));
  }
  state.SetItemsProcessed(state.iterations() * expected.Count());
}

// Two result lists of `size` lines each, encoded for the null device, which
// keeps nothing.
void Encode(benchmark::State& state, const Lists* lists) {
  ResultLists results;
  results.white = Prefix(lists->normal_site(), static_cast<std::size_t>(state.range(0)));
  results.black = results.white;
  const ResultOption nowhere[] = {{"--white", "/dev/null"},
                                  {"--black", "/dev/null"},
                                  {"--report", std::nullopt},
                                  {"--save-site", std::nullopt}};
  const CodePage utf8("UTF-8");
  std::ostringstream out;
  for (auto _ : state) {
    ResultFiles files(nowhere, out);
    SaveResultLists(files, results, {.code_page = utf8}, static_cast<unsigned>(state.range(1)));
  }
  state.SetItemsProcessed(state.iterations() * 2 * results.white.Count());
}

// Two files of `size` bytes each written and flushed to disk, in the
// system's folder for temporary files (TMPDIR).
void Write(benchmark::State& state, const Lists*) {
  const testing::TempFolder folder("tessarin-grain-");
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'a');
  const ResultOption results[] = {{"--white", (folder.path() / "white.txt").string()},
                                  {"--black", (folder.path() / "black.txt").string()}};
  std::ostringstream out;
  for (auto _ : state) {
    ResultFiles files(results, out);
    files.Save([&](std::size_t) { return bytes; }, static_cast<unsigned>(state.range(1)));
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(bytes.size()));
}

struct Work {
  const char* name;
  void (*run)(benchmark::State&, const Lists*);
  std::size_t grain;  // in the unit of the sizes
  bool needs_lists;
  bool threads_matter;
};
constexpr Work kWorks[] = {
    {"Helper", Helper, 0, false, true},
    {"Decode", Decode, internal::kDecodeGrainBytes, true, true},
    {"DecodeCodePage", DecodeCodePage, internal::kCodePageGrainBytes, true, true},
    {"FirstTouch", FirstTouch, internal::kFirstTouchGrainPages, false, true},
    {"Normalize", Normalize, internal::kNormalizeGrainLines, true, true},
    {"NormalizedList", Normalized, internal::kNormalizedListGrainLines, true, true},
    {"Search", Search, internal::kSearchGrainLines, true, true},
    {"SearchSetup", SearchSetup, internal::kSearchSetupGrainEntries, true, false},
    {"Report", Report, internal::kReportRowsGrain, true, true},
    {"Encode", Encode, internal::kEncodeGrainLines, true, true},
    {"Write", Write, internal::kWriteGrainBytes, false, true},
};

void RegisterAll(const Lists* lists) {
  for (const Work& work : kWorks) {
    if (work.needs_lists && lists == nullptr) continue;
    std::vector<std::int64_t> sizes;
    if (work.grain == 0) {
      sizes = {10, 30, 100, 300, 1000, 3000, 10000};
    } else {
      for (std::size_t sixteenths : {1, 2, 4, 8, 16, 32, 64}) {
        sizes.push_back(static_cast<std::int64_t>(work.grain * sixteenths / 16));
      }
    }
    std::vector<std::int64_t> threads = {1};
    if (work.threads_matter) threads = {1, 2, 0};
    benchmark::RegisterBenchmark(work.name, work.run, lists)
        ->ArgsProduct({sizes, threads})
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }
}

}  // namespace
}  // namespace tessarin::bench

int main(int argc, char** argv) {
  namespace bench = tessarin::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const char* data = std::getenv("TESSARIN_BENCH_DATA");
  const std::filesystem::path folder =
      std::filesystem::path(data != nullptr ? data : TESSARIN_BENCH_DEFAULT_DATA) / "L";
  std::unique_ptr<bench::Lists> lists;
  if (std::filesystem::exists(folder / "site.txt")) {
    lists = std::make_unique<bench::Lists>(folder);
  } else {
    std::fprintf(stderr, "No L lists in %s: only the works without lists are timed.\n",
                 folder.c_str());
  }
  bench::RegisterAll(lists.get());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
