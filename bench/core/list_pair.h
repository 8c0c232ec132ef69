// The list files the core's benchmarks run on, and what every benchmark of
// them does before and after timing: one pair of list files made by gen_lists
// (ListPair), the checks run once on real data before a stage is timed (each
// returns an error text or ""), and the counts of what was processed.
#ifndef TESSARIN_BENCH_CORE_LIST_PAIR_H_
#define TESSARIN_BENCH_CORE_LIST_PAIR_H_

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "temp_folder.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"

namespace tessarin::bench {

namespace fs = std::filesystem;

inline constexpr auto kNoStep = [] {};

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

  const std::pair<std::string, std::string>& Bytes();
  const Lists& Raw();
  const Lists& Normal();
  const Lists& Results();

  std::string name_;
  fs::path site_path_, expected_path_;
  CodePage code_page_;
  std::unique_ptr<std::pair<std::string, std::string>> bytes_;
  std::unique_ptr<Lists> raw_, normal_, results_;
};

// Files from gen_lists end every line, the last included, with CR LF and
// hold no other line break, so each CR LF is one line.
std::int64_t CountLines(std::string_view bytes);

// Checks that `site` and `expected` hold one line per line break of the
// files of `lists`.
std::string CheckLoaded(ListPair& lists, const LinkList& site, const LinkList& expected);

// Skips the benchmark with `error` and returns true, unless it is "".
bool Failed(benchmark::State& state, const std::string& error);

// Counts the bytes and lines of both input files for every iteration.
void CountInput(benchmark::State& state, ListPair& lists);

// A folder of its own for the files the saving benchmarks write.
struct ScratchFolder : testing::TempFolder {
  ScratchFolder() : TempFolder("tessarin-bench-") {}
};

}  // namespace tessarin::bench

#endif  // TESSARIN_BENCH_CORE_LIST_PAIR_H_
