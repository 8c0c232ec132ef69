// Saving a run's results (the White List, the Black List and the report) to
// the targets the batch command is given, all together: the targets are
// prepared before the run, so that one that cannot be written fails at once,
// and none changes unless all can be saved.
#ifndef TESSARIN_RESULT_FILES_H_
#define TESSARIN_RESULT_FILES_H_

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tessarin/code_page.h"
#include "tessarin/pending_file.h"
#include "tessarin/process.h"
#include "tessarin/report.h"

namespace tessarin {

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

// One target of results that are saved together (SaveTogether), prepared
// before the run: a file target gets its temporary file at once.
struct PreparedTarget {
  // Prepares `target`. Throws FileError (kCreate) when it cannot be written.
  void Prepare(const ResultTarget& target);
  // Returns whether a target was prepared.
  [[nodiscard]] bool Asked() const { return file.has_value() || static_cast<bool>(writer); }

  std::optional<PendingFile> file;
  ListWriter writer;
  std::string bytes;  // what SaveTogether writes
};

// Saves the `bytes` of every target prepared in `targets`, streams first:
// all are written in full into their temporary files, then the targets that
// are streams (writers, and files written through: descriptors, devices,
// FIFOs) take theirs, and only once every stream has taken its bytes are
// the files put in place. The temporary files are written side by side, on
// up to `threads` threads (0: one per core) where they are large enough to
// be worth a thread each, and then each flushed to disk. Throws the failure
// of the first target, in their order, that failed; no file has changed
// then unless the failure came while putting them in place.
void SaveTogether(std::span<PreparedTarget> targets, unsigned threads = 0);

// The results a run saves, in this order. The site list is saved when a
// crawl made it (tessarin-check --crawl --save-site).
enum class ResultKind { kWhite, kBlack, kReport, kSiteList };

// What a run on a site list that a crawl made, or whose links table was
// given, adds to its results.
struct SiteResults {
  std::string_view site_list;  // the bytes for the kSiteList target
  // The report's site_* columns; the ten columns alone when null.
  const ReportSiteLinks* report_links = nullptr;
};

// The targets of a run's results, prepared before the run so that one that
// cannot be written fails at once, and saved together so that none changes
// unless all can:
//
//   tessarin::ResultFiles files(std::filesystem::path("white.txt"),
//   std::nullopt);
//   ... load the lists, ProcessLists ...
//   files.Save(results, code_page);
class ResultFiles {
 public:
  // Prepares the targets given: a temporary file beside each file target.
  // Throws FileError (kCreate) when one cannot be written.
  ResultFiles(const std::optional<ResultTarget>& white, const std::optional<ResultTarget>& black,
              const std::optional<ReportTarget>& report = std::nullopt,
              const std::optional<ResultTarget>& site_list = std::nullopt);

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
  // `code_page`, the report rows in their format (with the site_* columns
  // of `site`, when it has them) and the site list of `site`, streams first: all
  // are encoded and written in full into their temporary files, then the
  // results that go to streams (writers, and targets written through:
  // descriptors, devices, FIFOs) are written and flushed, and only once
  // every stream has taken its bytes are the files put in place. Throws on
  // the first failure; no file has changed then unless the failure came
  // while putting them in place (a stream may have taken its bytes). A
  // signal that ends the process while a stream is written (SIGPIPE) finds
  // no file replaced either. Throws std::logic_error, before writing
  // anything, when there is a report target but `results` holds no report.
  // The results are encoded, and written into their temporary files, side by
  // side on up to `threads` threads (0: one per core), where they are large
  // enough to be worth a thread each; small results are all saved on the
  // calling thread.
  void Save(const ResultLists& results, const CodePage& code_page, const SiteResults& site = {},
            unsigned threads = 0);

 private:
  std::array<PreparedTarget, 4> outputs_;  // by ResultKind
  ReportFormat report_format_ = ReportFormat::kCsv;
  char csv_separator_ = ',';
};

}  // namespace tessarin

#endif  // TESSARIN_RESULT_FILES_H_
