// Saving a command's results to the targets its command line names, all
// together: the batch command's White List, Black List, report and site
// list, the collector's site list and tables. The targets are checked before
// the run, so that one that cannot be written, or two that would mix, fail
// at once, and none changes unless all can be saved:
//
//   const tessarin::ResultOption results[] = {
//       {"--output", line.output_path},
//       {"--links", line.links_path},
//   };
//   tessarin::ResultFiles files(results, std::cout);  // checked, nothing created
//   ... the run ...
//   files.Save([&](std::size_t i) { return i == 0 ? site_list : links_table; });
#ifndef TESSARIN_RESULT_FILES_H_
#define TESSARIN_RESULT_FILES_H_

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarin/code_page.h"
#include "tessarin/messages.h"
#include "tessarin/pending_file.h"
#include "tessarin/process.h"
#include "tessarin/report.h"

namespace tessarin {

// A result that a command may save, named by the option that gives its
// target. The option's value is "-" for standard output, or else a file's
// path, an argument as PathFromArgument reads it.
struct ResultOption {
  std::string_view option;           // "--white", "--output", ...: viewed, so a literal
  std::optional<std::string> value;  // nothing when the result is not asked for
};

// A file that a run reads, which no result may replace.
struct RunInput {
  std::string_view value;  // as the command line gave it; "-" and "" name none
  Message refusal;         // {1} the result's option, {2} the quoted name
};

class ResultFiles {
 public:
  // Prepares the targets of `results`, in their order, creating nothing:
  // "-" writes to `out`, the command's standard output, and any other value
  // names a file (see PendingFile). Throws std::runtime_error
  // (Message::kErrorWritingOutput) when "-" is given and `out` is bad (a
  // closed standard output), FileError (kCreate) when a file cannot be
  // written, and UsageError when two results would write to standard
  // output, however named ("-", /dev/stdout, /dev/fd/1, /dev/stderr after
  // 2>&1, ...), two would replace the same file or write into the same one,
  // or one would replace a file of `inputs`.
  ResultFiles(std::span<const ResultOption> results, std::ostream& out,
              std::span<const RunInput> inputs = {});

  // Returns whether result `i` (of those given, in their order) is asked for.
  [[nodiscard]] bool Asked(std::size_t i) const { return targets_[i].asked; }

  // Saves every result asked for, once, its bytes made by `bytes(i)`, in
  // three steps:
  //   1. the bytes are made and written in full into the temporary files,
  //      side by side on up to `threads` threads (0: one per core) where
  //      they are large enough to be worth a thread each, and each file is
  //      flushed to disk; `lines[i]` tells how many lines result i has to
  //      encode (none given: all are small);
  //   2. the results that go to streams ("-", and targets written through:
  //      descriptors, devices, FIFOs) are written and flushed;
  //   3. only once every stream has taken its bytes are the files put in
  //      place.
  // Throws the failure of the first result, in their order, that failed; no
  // file has changed then unless the failure came while putting them in
  // place (a stream may have taken its bytes), and no temporary file is
  // left but one that keeps a content that could not be put in place
  // (PendingFile::Commit). A signal that ends the process while a stream is
  // written (SIGPIPE) finds no file replaced either.
  void Save(const std::function<std::string(std::size_t i)>& bytes, unsigned threads = 0,
            std::span<const std::size_t> lines = {});

 private:
  struct Target {
    std::string_view option;
    std::string value;  // as given
    bool asked = false;
    bool on_output = false;  // "-"
    std::optional<PendingFile> file;
    std::string bytes;  // what Save writes
  };

  // The refusals of the constructor.
  void RefuseSharedOutput() const;
  void RefuseSameFiles(std::span<const RunInput> inputs) const;

  // The checks behind them: the results whose files are written through
  // into what this process's descriptor `fd` has open; the first two whose
  // files would replace the same file or write into the same one
  // (PendingFile::SameFileAs); the first whose file would replace the file
  // at `path` (PendingFile::Replaces).
  [[nodiscard]] std::vector<std::size_t> WritingInto(int fd) const;
  [[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> SameFile() const;
  [[nodiscard]] std::optional<std::size_t> Replacing(const std::filesystem::path& path) const;

  std::vector<Target> targets_;
  std::ostream& out_;
};

// Writes `bytes` to `out`, the command's standard output, and flushes it.
// Returns nothing when `out` took them all, and otherwise what says it did
// not, in `language`: Message::kErrorWritingOutput with the system's reason
// (that of EBADF when `out` was bad already).
[[nodiscard]] std::optional<std::string> OutputFailure(std::ostream& out, std::string_view bytes,
                                                       Language language);

// Writes `bytes` as OutputFailure does, and throws std::runtime_error with
// what it returns, in the process's language, when the write fails.
void WriteToOutput(std::ostream& out, std::string_view bytes);

// ---- The batch command's results ----

// The results of tessarin-check, in the order it saves them (the order of
// the ResultOptions it gives ResultFiles): --white, --black, --report and,
// with --crawl, --save-site.
enum class ResultKind { kWhite, kBlack, kReport, kSiteList };

// How the batch command encodes a run's results.
struct ResultEncoding {
  const CodePage& code_page;  // of the White List and the Black List
  ReportFormat report_format = ReportFormat::kCsv;
  char csv_separator = ',';  // as EncodeReport takes it
  // The site list, for a run on one that a crawl made.
  std::string_view site_list = {};
  // The report's site_* columns; the ten columns alone when null.
  const ReportSiteLinks* report_links = nullptr;
};

// Saves the results of a run that `files` asks for (ResultFiles::Save;
// their options given in the order of ResultKind): the lists in the code
// page, the report in its format, the site list as it is. Throws
// std::logic_error, before writing anything, when a report is asked for but
// `results` hold none.
void SaveResultLists(ResultFiles& files, const ResultLists& results,
                     const ResultEncoding& encoding, unsigned threads = 0);

}  // namespace tessarin

#endif  // TESSARIN_RESULT_FILES_H_
