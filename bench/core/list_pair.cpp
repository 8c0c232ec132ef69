/*
 * Computes the data of a ListPair on demand and provides the checks and counters the benchmarks
 * share. Loaded lists feed the normalised ones, which feed the classification results; the raw
 * bytes are read separately. Each step is kept after its first use, so a benchmark should ask for
 * its data before its timed loop.
 */
#include "list_pair.h"

#include "tessarin/classify.h"
#include "tessarin/list_file.h"
#include "tessarin/normalize.h"

namespace tessarin::bench {

const std::pair<std::string, std::string>& ListPair::Bytes() {
  if (!bytes_) {
    bytes_ = std::make_unique<std::pair<std::string, std::string>>(
        ReadListFile(site_path_), ReadListFile(expected_path_));
  }
  return *bytes_;
}

const ListPair::Lists& ListPair::Raw() {
  if (!raw_) {
    raw_ = std::make_unique<Lists>();
    raw_->site.LoadFromFile(site_path_, code_page_);
    raw_->expected.LoadFromFile(expected_path_, code_page_);
  }
  return *raw_;
}

const ListPair::Lists& ListPair::Normal() {
  if (!normal_) {
    // Works on a copy because NormalizeList changes its argument, and the loaded lists are still
    // needed as they were.
    normal_ = std::make_unique<Lists>(Raw());
    NormalizeList(normal_->site, kNoStep);
    NormalizeList(normal_->expected, kNoStep);
  }
  return *normal_;
}

const ListPair::Lists& ListPair::Results() {
  if (!results_) {
    results_ = std::make_unique<Lists>();
    // Lists is reused for the results: site receives the white list and expected the black one.
    ClassifyLinks(site(), expected(), results_->site, results_->expected, kNoStep);
  }
  return *results_;
}

std::int64_t CountLines(std::string_view bytes) {
  std::int64_t count = 0;
  // Steps over both characters of a match; "a\r\nb\r\n" gives 2.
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

bool Failed(benchmark::State& state, const std::string& error) {
  if (error.empty()) return false;
  state.SkipWithError(error.c_str());
  return true;
}

// Called after the loop, so a load triggered by lines() is not timed.
void CountInput(benchmark::State& state, ListPair& lists) {
  state.SetBytesProcessed(state.iterations() * lists.input_bytes());
  state.SetItemsProcessed(state.iterations() * lists.lines());
}

}  // namespace tessarin::bench
