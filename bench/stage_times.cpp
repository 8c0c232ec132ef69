// tessarin-stage-times [--report] [--threads N] [ENCODING] SITE_LIST EXPECTED_LIST
//
// One whole run, as the batch command does it (with --report, making and
// saving the report in CSV as well; with --threads, on N threads rather than
// one per core), in a fresh process, with the
// wall time, processor time and minor page faults of every stage. The Google
// benchmarks repeat each stage in one long-lived process, where the memory
// allocator hands back pages touched before; a one-shot run pays a page fault
// for every page it touches first, which on some machines costs more than
// the work done on the page. The results are saved into a temporary folder
// and removed again.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"
#include "tessarin/process.h"
#include "tessarin/result_files.h"

namespace {

struct Sample {
  double wall = 0, cpu = 0;
  long faults = 0;

  static Sample Now() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    Sample s;
    s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                 .count();
    s.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    s.faults = usage.ru_minflt;
    return s;
  }
};

class StageClock {
 public:
  StageClock() : start_(Sample::Now()), last_(start_) {
    std::printf("%-28s %9s %9s %12s\n", "stage", "wall ms", "cpu ms", "page faults");
  }
  void Lap(const char* stage) {
    const Sample now = Sample::Now();
    Print(stage, last_, now);
    last_ = now;
  }
  void Total() { Print("whole run", start_, Sample::Now()); }

 private:
  static void Print(const char* stage, const Sample& from, const Sample& to) {
    std::printf("%-28s %9.1f %9.1f %12ld\n", stage, (to.wall - from.wall) * 1e3,
                (to.cpu - from.cpu) * 1e3, to.faults - from.faults);
  }
  Sample start_, last_;
};

// Laps the clock where the run's steps pass from normalising the expected list
// to normalising the site list, and from that to classifying.
class StageLaps : public tessarin::RunProgress {
 public:
  StageLaps(StageClock& clock, std::uint64_t site_lines, std::uint64_t expected_lines)
      : clock_(clock), stage_end_{expected_lines, expected_lines + site_lines} {}

  void Start(std::uint64_t) override { LapFinishedStages(); }
  void Step() override {
    ++done_;
    LapFinishedStages();
  }

 private:
  void LapFinishedStages() {
    // The run prepares the search for the expected entries while it
    // normalises the site list: the second stage holds both.
    static constexpr const char* kStages[] = {"normalise expected list",
                                              "normalise site, build search"};
    while (next_ < std::size(kStages) && done_ == stage_end_[next_]) clock_.Lap(kStages[next_++]);
  }

  StageClock& clock_;
  std::uint64_t stage_end_[2];  // the step count at the end of each stage
  std::uint64_t done_ = 0;
  std::size_t next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const char* program = argv[0];
  bool with_report = false;
  unsigned threads = 0;  // one per core, as the programs run
  for (; argc > 1 && std::string_view(argv[1]).starts_with("--"); --argc, ++argv) {
    if (std::string_view(argv[1]) == "--report") {
      with_report = true;
    } else if (std::string_view(argv[1]) == "--threads" && argc > 2) {
      threads = static_cast<unsigned>(std::stoul(argv[2]));
      --argc;
      ++argv;
    } else {
      argc = 0;  // unknown: the usage below
      break;
    }
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: %s [--report] [--threads N] [ENCODING] SITE_LIST EXPECTED_LIST\n",
                 program);
    return 2;
  }
  namespace fs = std::filesystem;
  const char* encoding = argc == 4 ? argv[1] : "UTF-8";
  const fs::path site_path = argv[argc - 2], expected_path = argv[argc - 1];
  const fs::path scratch =
      fs::temp_directory_path() / ("tessarin-stage-times-" + std::to_string(::getpid()));
  try {
    const tessarin::CodePage code_page(encoding);
    fs::create_directories(scratch);
    StageClock clock;
    tessarin::LinkList site, expected;
    // The site list as LoadFromFile loads it, in its two steps.
    const tessarin::ByteBuffer site_bytes =
        tessarin::ReadListFile(site_path, tessarin::ListSource::kRegularFile, threads);
    clock.Lap("read site list");
    site = tessarin::DecodeList(site_bytes, code_page, nullptr, threads);
    clock.Lap("decode, index site list");
    expected.LoadFromFile(expected_path, code_page, tessarin::ListSource::kRegularFile, nullptr,
                          nullptr, threads);
    clock.Lap("load expected list");
    StageLaps laps(clock, static_cast<std::uint64_t>(site.Count()),
                   static_cast<std::uint64_t>(expected.Count()));
    const tessarin::ResultLists results = tessarin::ProcessLists(
        site, expected, laps,
        tessarin::RunOptions{
            .report = with_report ? tessarin::RunReport::kRows : tessarin::RunReport::kNone,
            .threads = threads});
    clock.Lap(with_report ? "classify and report" : "classify");
    const tessarin::ResultOption targets[] = {
        {"--white", (scratch / "white.txt").string()},
        {"--black", (scratch / "black.txt").string()},
        {"--report",
         with_report ? std::optional((scratch / "report.csv").string()) : std::nullopt}};
    tessarin::ResultFiles files(targets, std::cout);
    tessarin::SaveResultLists(files, results, {.code_page = code_page});
    clock.Lap(with_report ? "save results and report" : "save both results");
    clock.Total();
    std::printf("site %td lines, expected %td lines, white %td, black %td\n", site.Count(),
                expected.Count(), results.white.Count(), results.black.Count());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
    fs::remove_all(scratch);
    return 2;
  }
  fs::remove_all(scratch);
  return 0;
}
