// Benchmarks of the link-processing stages on list files made by gen_lists.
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

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "nested_scan.h"
#include "temp_folder.h"
#include "tessarin/classify.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"
#include "tessarin/normalize.h"
#include "tessarin/process.h"
#include "tessarin/result_files.h"
#include "tessarin/report.h"

namespace tessarin::bench {
namespace {

namespace fs = std::filesystem;

constexpr auto kNoStep = [] {};

// Site x expected lines up to which the nested scan is benchmarked at all,
// and up to which a single iteration of it is enough.
constexpr double kNestedScanLimit = 1e9;
constexpr double kNestedScanOneShot = 1e7;

// One pair of list files and everything derived from it, computed on first
// use and kept for the other benchmarks of the same size.
class ListPair {
 public:
  ListPair(std::string name, fs::path folder, std::string encoding)
      : name_(std::move(name)),
        site_path_(folder / "site.txt"),
        expected_path_(folder / "expected.txt"),
        code_page_(encoding) {}

  const std::string& name() const { return name_; }
  const fs::path& site_path() const { return site_path_; }
  const fs::path& expected_path() const { return expected_path_; }
  const CodePage& code_page() const { return code_page_; }

  const std::string& site_bytes() { return Bytes().first; }
  const std::string& expected_bytes() { return Bytes().second; }
  std::int64_t input_bytes() {
    return static_cast<std::int64_t>(site_bytes().size() + expected_bytes().size());
  }

  // The lists as loaded, before normalising.
  const LinkList& raw_site() { return Raw().site; }
  const LinkList& raw_expected() { return Raw().expected; }
  std::int64_t lines() { return raw_site().Count() + raw_expected().Count(); }

  const LinkList& site() { return Normal().site; }
  const LinkList& expected() { return Normal().expected; }

  // ClassifyLinks on the normalised lists.
  const LinkList& white() { return Results().site; }
  const LinkList& black() { return Results().expected; }

 private:
  struct Lists {
    LinkList site, expected;
  };

  const std::pair<std::string, std::string>& Bytes() {
    if (!bytes_) {
      bytes_ = std::make_unique<std::pair<std::string, std::string>>(
          ReadListFile(site_path_), ReadListFile(expected_path_));
    }
    return *bytes_;
  }
  const Lists& Raw() {
    if (!raw_) {
      raw_ = std::make_unique<Lists>();
      raw_->site.LoadFromFile(site_path_, code_page_);
      raw_->expected.LoadFromFile(expected_path_, code_page_);
    }
    return *raw_;
  }
  const Lists& Normal() {
    if (!normal_) {
      normal_ = std::make_unique<Lists>(Raw());
      NormalizeList(normal_->site, kNoStep);
      NormalizeList(normal_->expected, kNoStep);
    }
    return *normal_;
  }
  const Lists& Results() {
    if (!results_) {
      results_ = std::make_unique<Lists>();
      ClassifyLinks(site(), expected(), results_->site, results_->expected, kNoStep);
    }
    return *results_;
  }

  std::string name_;
  fs::path site_path_, expected_path_;
  CodePage code_page_;
  std::unique_ptr<std::pair<std::string, std::string>> bytes_;
  std::unique_ptr<Lists> raw_, normal_, results_;
};

// ---- Checks run once before timing; each returns an error text or "". ----

// Files from gen_lists end every line, the last included, with CR LF and
// hold no other line break, so each CR LF is one line.
std::int64_t CountLines(std::string_view bytes) {
  std::int64_t count = 0;
  for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string_view::npos; at += 2) {
    ++count;
  }
  return count;
}

std::string CheckLoaded(ListPair& lists, const LinkList& site, const LinkList& expected) {
  if (site.Count() != CountLines(lists.site_bytes()) ||
      expected.Count() != CountLines(lists.expected_bytes())) {
    return "loaded line counts differ from the files' line breaks";
  }
  return "";
}

// A normalised line is either the line as loaded (its host part was empty)
// or a host part: no "/", no ";", no upper-case ASCII letter. Most generated
// lines change.
std::string CheckNormalised(const LinkList& raw, const LinkList& normal) {
  if (raw.Count() != normal.Count()) return "normalising changed the line count";
  LinkList::Index changed = 0;
  for (LinkList::Index i = 0; i < raw.Count(); ++i) {
    const std::u16string_view line = normal.View(i);
    if (line == raw.View(i)) continue;
    ++changed;
    const bool host_part = std::none_of(line.begin(), line.end(), [](char16_t c) {
      return c == u'/' || c == u';' || (c >= u'A' && c <= u'Z');
    });
    if (!host_part) return "line " + std::to_string(i) + " is not reduced to its host";
  }
  if (changed * 2 < raw.Count()) return "fewer than half of the lines changed";
  return "";
}

LinkList::Index NonEmptyCount(const LinkList& list) {
  LinkList::Index count = 0;
  for (LinkList::Index i = 0; i < list.Count(); ++i) count += list.View(i).empty() ? 0 : 1;
  return count;
}

std::string CheckClassified(ListPair& lists, const LinkList& white, const LinkList& black) {
  if (white.Count() + black.Count() != NonEmptyCount(lists.expected())) {
    return "results do not hold one line per non-empty expected entry";
  }
  if (white.Count() == 0 || black.Count() == 0) return "one of the results is empty";
  return "";
}

std::string CheckRoundTrip(const LinkList& list, std::string_view bytes,
                           const CodePage& code_page) {
  if (LinkList::FromFileText(DecodeListBytes(bytes, code_page)) != list) {
    return "saved bytes do not read back as the list";
  }
  return "";
}

bool Failed(benchmark::State& state, const std::string& error) {
  if (error.empty()) return false;
  state.SkipWithError(error.c_str());
  return true;
}

void CountInput(benchmark::State& state, ListPair& lists) {
  state.SetBytesProcessed(state.iterations() * lists.input_bytes());
  state.SetItemsProcessed(state.iterations() * lists.lines());
}

// ---- The stages. ----

// Reading both files into memory: the floor under loading.
void BM_Read(benchmark::State& state, ListPair* lists) {
  if (Failed(state, std::string_view(ReadListFile(lists->site_path())) == lists->site_bytes()
                        ? ""
                        : "reading the site file twice gave different bytes")) {
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadListFile(lists->site_path()));
    benchmark::DoNotOptimize(ReadListFile(lists->expected_path()));
  }
  CountInput(state, *lists);
}

// Decoding bytes already in memory and splitting them into lines, in one
// pass as LoadFromFile does.
void BM_Decode(benchmark::State& state, ListPair* lists) {
  const auto decode = [&](const std::string& bytes) {
    return DecodeList(bytes, lists->code_page());
  };
  if (Failed(state, CheckLoaded(*lists, decode(lists->site_bytes()),
                                decode(lists->expected_bytes())))) {
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(decode(lists->site_bytes()));
    benchmark::DoNotOptimize(decode(lists->expected_bytes()));
  }
  CountInput(state, *lists);
}

// LoadFromFile of both files: reading, decoding and splitting.
void BM_Load(benchmark::State& state, ListPair* lists) {
  LinkList site, expected;
  site.LoadFromFile(lists->site_path(), lists->code_page());
  expected.LoadFromFile(lists->expected_path(), lists->code_page());
  if (Failed(state, CheckLoaded(*lists, site, expected))) return;
  for (auto _ : state) {
    site.LoadFromFile(lists->site_path(), lists->code_page());
    expected.LoadFromFile(lists->expected_path(), lists->code_page());
    benchmark::ClobberMemory();
  }
  CountInput(state, *lists);
}

// NormalizeList of both lists, each iteration on fresh copies of the loaded
// lists (copied outside the timing).
void BM_Normalise(benchmark::State& state, ListPair* lists) {
  if (Failed(state, CheckNormalised(lists->raw_site(), lists->site()) +
                        CheckNormalised(lists->raw_expected(), lists->expected()))) {
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    LinkList site = lists->raw_site();
    LinkList expected = lists->raw_expected();
    state.ResumeTiming();
    NormalizeList(site, kNoStep);
    NormalizeList(expected, kNoStep);
    benchmark::ClobberMemory();
    state.PauseTiming();  // the copies are freed outside the timing too
    site = LinkList();
    expected = LinkList();
    state.ResumeTiming();
  }
  CountInput(state, *lists);
}

// The search alone: which expected entries occur in some site line.
void BM_FindExpected(benchmark::State& state, ListPair* lists) {
  const std::vector<bool> found = FindExpected(lists->site(), lists->expected());
  const auto found_count = std::count(found.begin(), found.end(), true);
  if (Failed(state, found_count == lists->white().Count()
                        ? ""
                        : "FindExpected disagrees with ClassifyLinks")) {
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindExpected(lists->site(), lists->expected()));
  }
  CountInput(state, *lists);
}

// ExpectedFinder: the part of the search that depends on the expected list
// and the site list's length alone (whatever it prepares before reading the
// site list's lines), checked against an empty site list.
void BM_SearchSetup(benchmark::State& state, ListPair* lists) {
  const LinkList no_site;
  const std::vector<bool> found = FindExpected(no_site, lists->expected());
  if (Failed(state, std::find(found.begin(), found.end(), true) == found.end()
                        ? ""
                        : "an entry was found in an empty site list")) {
    return;
  }
  // Prepared for a site list of the real one's length, as a run prepares it
  // (the table of the shallowest states grows with the site list).
  for (auto _ : state) {
    const ExpectedFinder finder(lists->expected(), lists->site().Count());
    benchmark::DoNotOptimize(&finder);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(lists->expected_bytes().size()));
}

// ClassifyLinks of the normalised lists: the search and the result lists.
void BM_Classify(benchmark::State& state, ListPair* lists) {
  if (Failed(state, CheckClassified(*lists, lists->white(), lists->black()))) return;
  for (auto _ : state) {
    LinkList white, black;
    ClassifyLinks(lists->site(), lists->expected(), white, black, kNoStep);
    benchmark::DoNotOptimize(white);
    benchmark::DoNotOptimize(black);
  }
  CountInput(state, *lists);
}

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

// The nested scan that the fast search replaces, on the same lists; its
// results must be the fast search's exactly.
void BM_NestedScan(benchmark::State& state, ListPair* lists) {
  const auto classify = [&](LinkList& white, LinkList& black) {
    testing::NestedScanClassify(lists->site(), lists->expected(), white, black, kNoStep);
  };
  {
    LinkList white, black;
    classify(white, black);
    if (Failed(state, white == lists->white() && black == lists->black()
                          ? ""
                          : "the nested scan disagrees with ClassifyLinks")) {
      return;
    }
  }
  for (auto _ : state) {
    LinkList white, black;
    classify(white, black);
    benchmark::DoNotOptimize(white);
  }
  CountInput(state, *lists);
}

// EncodeListText of both results: the bytes SaveToFile writes.
void BM_Encode(benchmark::State& state, ListPair* lists) {
  const std::string white = EncodeListText(lists->white(), lists->code_page());
  const std::string black = EncodeListText(lists->black(), lists->code_page());
  if (Failed(state, CheckRoundTrip(lists->white(), white, lists->code_page()) +
                        CheckRoundTrip(lists->black(), black, lists->code_page()))) {
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(EncodeListText(lists->white(), lists->code_page()));
    benchmark::DoNotOptimize(EncodeListText(lists->black(), lists->code_page()));
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(white.size() + black.size()));
}

// A folder of its own for the files the saving benchmarks write.
struct ScratchFolder : testing::TempFolder {
  ScratchFolder() : TempFolder("tessarin-bench-") {}
};

// SaveToFile of both results: encoding, writing, flushing and renaming.
void BM_Save(benchmark::State& state, ListPair* lists) {
  const ScratchFolder folder;
  const fs::path white = folder.path() / "white.txt";
  const fs::path black = folder.path() / "black.txt";
  lists->white().SaveToFile(white, lists->code_page());
  lists->black().SaveToFile(black, lists->code_page());
  if (Failed(state, CheckRoundTrip(lists->white(), ReadListFile(white), lists->code_page()) +
                        CheckRoundTrip(lists->black(), ReadListFile(black), lists->code_page()))) {
    return;
  }
  for (auto _ : state) {
    lists->white().SaveToFile(white, lists->code_page());
    lists->black().SaveToFile(black, lists->code_page());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(white) + fs::file_size(black)));
}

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

void BM_WholeRun(benchmark::State& state, ListPair* lists) {
  WholeRun(state, lists, RunReport::kNone);
}

void BM_WholeRunReport(benchmark::State& state, ListPair* lists) {
  WholeRun(state, lists, RunReport::kRows);
}

// ---- Hostile lists, made in memory. ----

// Lists made to cost the report's search the most for their size: expected
// entries that all end where one another end, in site lines that hold them
// at every other position. kBounded: entries "a", "a.a", "a.a.a", ... (each
// occurrence whole); kInside: ".a", ".a.a", ... (each inside a longer name,
// so none is ever settled as whole). state.range(0) entries, state.range(1)
// site lines of the longest line that is read.
enum class HostileShape { kBounded, kInside };

struct HostileLists {
  LinkList site, expected;
};

HostileLists MakeHostileLists(HostileShape shape, std::int64_t entries, std::int64_t lines) {
  std::u16string expected, entry = shape == HostileShape::kBounded ? u"a" : u".a";
  for (std::int64_t i = 0; i < entries; ++i, entry += u".a") expected += entry + u"\r\n";
  std::u16string line = u"a";
  while (line.size() + 2 <= LinkList::kMaxLineRead - 1) line += u".a";
  std::u16string site;
  for (std::int64_t i = 0; i < lines; ++i) site += line + u"\r\n";
  return {LinkList(site), LinkList(expected)};
}

// A whole run in memory on hostile lists, without the report or with it:
// normalise, search, the result lists (and the rows).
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

// ---- Registration. ----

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
