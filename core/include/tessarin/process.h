// One processing run: both loaded lists reduced to their hosts, the expected
// entries sorted into the White List and the Black List, and saving both,
// with the report of report.h when it is asked for.
//
//   tessarin::LinkList site = ..., expected = ...;      // as loaded
//   const tessarin::ResultLists results = tessarin::ProcessLists(site, expected);
//
// Both programs run exactly this; they differ only in how they show progress
// and where they put the results.
#ifndef TESSARIN_PROCESS_H_
#define TESSARIN_PROCESS_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/pending_file.h"
#include "tessarin/report.h"

namespace tessarin {

// Receives the progress of a run. Start comes first, once, with the number
// of steps the run takes: one per expected line and then one per site line
// while normalising, one in between, and one per expected line while
// classifying (site count + 2 x expected count + 1). Step then comes once
// after each, on the thread that called ProcessLists.
class RunProgress {
 public:
  virtual ~RunProgress() = default;
  // The run is about to take its first step; `steps` steps follow.
  virtual void Start(std::uint64_t steps) { static_cast<void>(steps); }
  // One more step is done.
  virtual void Step() {}
  // Called now and then, every few thousand site lines, while the search
  // over the site list runs between steps; a caller may redraw here.
  virtual void Idle() {}
};

// The results of a run.
struct ResultLists {
  LinkList white;  // the expected entries found, "http://" in front
  LinkList black;  // the expected entries missing, "http://" in front
  std::optional<ReportRows> report;  // the report rows, when asked for
};

// Whether a run makes the report as well.
enum class RunReport { kNone, kRows };

// How a run goes.
struct RunOptions {
  // Whether it makes the report rows as well: the one search then finds
  // both the lists and the evidence (MakeReport). The site list as loaded is
  // kept until the rows are made, `site` getting its normalised lines in a
  // new list (NormalizedList) instead. Without a report the run does no
  // work and takes no memory for one.
  RunReport report = RunReport::kNone;
  // How many threads normalise the lists and search the site list; 0 gives
  // one per core. The results are the same whatever the number; the report's
  // search runs on one.
  unsigned threads = 0;
};

// Which expected lines occur within some site line (see FindExpected in
// classify.h, the search a run uses unless it is given another).
using ExpectedSearch = std::function<std::vector<bool>(
    const LinkList& site, const LinkList& expected, const std::function<void()>& idle)>;

// Runs the check on the two loaded lists: normalises every line of `site`
// and of `expected` in place, then classifies `expected` against `site`.
// Returns fresh results; reports progress to `progress`, on the calling
// thread only.
[[nodiscard]] ResultLists ProcessLists(LinkList& site, LinkList& expected, RunProgress& progress,
                                       const RunOptions& options = {});
// The same without progress.
[[nodiscard]] ResultLists ProcessLists(LinkList& site, LinkList& expected);
// The same without a report, with another search in place of the fast one
// (the benchmarks' nested scan).
[[nodiscard]] ResultLists ProcessLists(LinkList& site, LinkList& expected, RunProgress& progress,
                                       const ExpectedSearch& search);

// Takes the bytes of a saved list or report, for a target that is not a file
// (the batch command's standard output). Throws on failure.
using ListWriter = std::function<void(std::string_view bytes)>;

// Where a result list is saved: a file (see PendingFile), or a writer.
using ResultTarget = std::variant<std::filesystem::path, ListWriter>;

// Where the report is saved, and in which form.
struct ReportTarget {
  ResultTarget target;
  ReportFormat format = ReportFormat::kCsv;
  char csv_separator = ',';  // as EncodeReport takes it
};

// The results a run saves, in this order.
enum class ResultKind { kWhite, kBlack, kReport };

// The targets of a run's results, prepared before the run so that one that
// cannot be written fails at once, and saved together so that none changes
// unless all can:
//
//   tessarin::ResultFiles files(std::filesystem::path("white.txt"), std::nullopt);
//   ... load the lists, ProcessLists ...
//   files.Save(results, code_page);
class ResultFiles {
 public:
  // Prepares the targets given: a temporary file beside each file target.
  // Throws FileError (kCreate) when one cannot be written.
  ResultFiles(const std::optional<ResultTarget>& white, const std::optional<ResultTarget>& black,
              const std::optional<ReportTarget>& report = std::nullopt);

  // Returns the first two file targets, in the order of ResultKind (white
  // and black, white and report, black and report), that would replace the
  // same file or write into the same one (PendingFile::SameFileAs); nothing
  // when no two would.
  [[nodiscard]] std::optional<std::pair<ResultKind, ResultKind>> SameFile() const;

  // Returns the results whose file targets are written through into what
  // this process's descriptor `fd` has open (PendingFile::WritesInto), in
  // the order of ResultKind. Writers are not among them: their caller knows
  // where they write.
  [[nodiscard]] std::vector<ResultKind> WritingInto(int fd) const;

  // Returns the first result, in the order of ResultKind, whose file target
  // would replace the existing file at `path` (PendingFile::Replaces).
  [[nodiscard]] std::optional<ResultKind> Replacing(const std::filesystem::path& path) const;

  // Saves the White List and the Black List to their targets, in
  // `code_page`, and the report rows in their format, streams first: all
  // are encoded and written in full into their temporary files, then the
  // results that go to streams (writers, and targets written through:
  // descriptors, devices, FIFOs) are written and flushed, and only once
  // every stream has taken its bytes are the files put in place. Throws on
  // the first failure; no file has changed then unless the failure came
  // while putting them in place (a stream may have taken its bytes). A
  // signal that ends the process while a stream is written (SIGPIPE) finds
  // no file replaced either. Throws std::logic_error, before writing
  // anything, when there is a report target but `results` holds no report.
  void Save(const ResultLists& results, const CodePage& code_page);

 private:
  struct Output {
    std::optional<PendingFile> file;
    ListWriter writer;
    std::string bytes;
  };
  // Prepares `output` for `target`.
  static void Prepare(Output& output, const ResultTarget& target);

  std::array<Output, 3> outputs_;  // by ResultKind
  ReportFormat report_format_ = ReportFormat::kCsv;
  char csv_separator_ = ',';
};

}  // namespace tessarin

#endif  // TESSARIN_PROCESS_H_
