// tessarin-stage-times [ENCODING] SITE_LIST EXPECTED_LIST
//
// One whole run, as the batch command does it, in a fresh process, with the
// wall time, processor time and minor page faults of every stage. The Google
// benchmarks repeat each stage in one long-lived process, where the memory
// allocator hands back pages touched before; a one-shot run pays a page fault
// for every page it touches first, which on some machines costs more than
// the work done on the page. The results are saved into a temporary folder
// and removed again.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tessarin/classify.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/normalize.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s [ENCODING] SITE_LIST EXPECTED_LIST\n", argv[0]);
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
    const auto no_step = [] {};
    StageClock clock;
    tessarin::LinkList site, expected, white, black;
    site.LoadFromFile(site_path, code_page);
    clock.Lap("load site list");
    expected.LoadFromFile(expected_path, code_page);
    clock.Lap("load expected list");
    tessarin::NormalizeList(site, no_step);
    clock.Lap("normalise site list");
    tessarin::NormalizeList(expected, no_step);
    clock.Lap("normalise expected list");
    tessarin::ClassifyLinks(site, expected, white, black, no_step);
    clock.Lap("classify");
    white.SaveToFile(scratch / "white.txt", code_page);
    black.SaveToFile(scratch / "black.txt", code_page);
    clock.Lap("save both results");
    clock.Total();
    std::printf("site %td lines, expected %td lines, white %td, black %td\n", site.Count(),
                expected.Count(), white.Count(), black.Count());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    fs::remove_all(scratch);
    return 2;
  }
  fs::remove_all(scratch);
  return 0;
}
