#include "tessarin/result_files.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <variant>
#include <vector>

#include "grains.h"
#include "parallel.h"
#include "tessarin/list_file.h"

namespace tessarin {

void PreparedTarget::Prepare(const ResultTarget& target) {
  if (const auto* path = std::get_if<std::filesystem::path>(&target)) {
    file.emplace(*path);
  } else {
    writer = std::get<ListWriter>(target);
  }
}

namespace {

// Calls work(i) for every i of [0, sizes.size()), side by side: item i is
// sizes[i] of work, and those of at least `grain` each get a thread of their
// own, up to `threads` (0: one per core); the smaller ones go along with
// them, or all run on the calling thread alone when no more than one item is
// that large. Returns the failure of each i (null where it did not fail).
template <class Work>
std::vector<std::exception_ptr> SideBySide(std::span<const std::size_t> sizes, std::size_t grain,
                                           unsigned threads, const Work& work) {
  const auto large = static_cast<unsigned>(std::count_if(
      sizes.begin(), sizes.end(), [grain](std::size_t size) { return size >= grain; }));
  const std::size_t count = sizes.size();
  std::vector<std::exception_ptr> failures(count);
  internal::ParallelFor(
      count, 1, 1, std::clamp(large, 1U, internal::ThreadsToUse(threads)),
      [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
          try {
            work(i);
          } catch (...) {
            failures[i] = std::current_exception();
          }
        }
      },
      {});
  return failures;
}

void RethrowFirst(const std::vector<std::exception_ptr>& failures) {
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace

void SaveTogether(std::span<PreparedTarget> targets, unsigned threads) {
  // Into the temporary files, side by side where they are large; then each
  // flushed to disk, one after the other once all are written, which waits
  // no longer than flushing them side by side on threads of their own.
  std::vector<std::size_t> sizes(targets.size(), 0);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (targets[i].file) sizes[i] = targets[i].bytes.size();
  }
  std::vector<std::exception_ptr> failures =
      SideBySide(sizes, internal::kWriteGrainBytes, threads, [&](std::size_t i) {
        if (targets[i].file) targets[i].file->WriteUnflushed(targets[i].bytes);
      });
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (!targets[i].file || failures[i]) continue;
    try {
      targets[i].file->Flush();
    } catch (...) {
      failures[i] = std::current_exception();
    }
  }
  RethrowFirst(failures);
  // Streams first: one that fails (a full disk, a closed pipe) finds every
  // file as it was, and so leaves it.
  for (PreparedTarget& target : targets) {
    if (target.file && target.file->WritesThrough()) target.file->Commit();
    if (target.writer) target.writer(target.bytes);
  }
  for (PreparedTarget& target : targets) {
    if (target.file && !target.file->WritesThrough()) target.file->Commit();
  }
}

ResultFiles::ResultFiles(const std::optional<ResultTarget>& white,
                         const std::optional<ResultTarget>& black,
                         const std::optional<ReportTarget>& report,
                         const std::optional<ResultTarget>& site_list) {
  if (white) outputs_[static_cast<std::size_t>(ResultKind::kWhite)].Prepare(*white);
  if (black) outputs_[static_cast<std::size_t>(ResultKind::kBlack)].Prepare(*black);
  if (report) {
    outputs_[static_cast<std::size_t>(ResultKind::kReport)].Prepare(report->target);
    report_format_ = report->format;
    csv_separator_ = report->csv_separator;
  }
  if (site_list) outputs_[static_cast<std::size_t>(ResultKind::kSiteList)].Prepare(*site_list);
}

std::optional<std::pair<ResultKind, ResultKind>> ResultFiles::SameFile() const {
  for (std::size_t a = 0; a < outputs_.size(); ++a) {
    for (std::size_t b = a + 1; b < outputs_.size(); ++b) {
      if (outputs_[a].file && outputs_[b].file && outputs_[a].file->SameFileAs(*outputs_[b].file)) {
        return std::pair(static_cast<ResultKind>(a), static_cast<ResultKind>(b));
      }
    }
  }
  return std::nullopt;
}

std::vector<ResultKind> ResultFiles::WritingInto(int fd) const {
  std::vector<ResultKind> kinds;
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    if (outputs_[i].file && outputs_[i].file->WritesInto(fd)) {
      kinds.push_back(static_cast<ResultKind>(i));
    }
  }
  return kinds;
}

std::optional<ResultKind> ResultFiles::Replacing(const std::filesystem::path& path) const {
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    if (outputs_[i].file && outputs_[i].file->Replaces(path)) return static_cast<ResultKind>(i);
  }
  return std::nullopt;
}

void ResultFiles::Save(const ResultLists& results, const CodePage& code_page,
                       const SiteResults& site, unsigned threads) {
  PreparedTarget& report = outputs_[static_cast<std::size_t>(ResultKind::kReport)];
  const bool report_asked = report.Asked();
  if (report_asked && !results.report) {
    throw std::logic_error("the run made no report to save");
  }
  // The results are encoded side by side too, the lists and the report by
  // their lines; the site list's bytes are only copied.
  std::vector<std::size_t> lines(outputs_.size(), 0);
  const auto count_lines = [&](ResultKind kind, std::size_t count) {
    const auto i = static_cast<std::size_t>(kind);
    if (outputs_[i].Asked()) lines[i] = count;
  };
  count_lines(ResultKind::kWhite, static_cast<std::size_t>(results.white.Count()));
  count_lines(ResultKind::kBlack, static_cast<std::size_t>(results.black.Count()));
  if (results.report) count_lines(ResultKind::kReport, results.report->size());
  RethrowFirst(SideBySide(lines, internal::kEncodeGrainLines, threads, [&](std::size_t i) {
    if (!outputs_[i].Asked()) return;
    switch (static_cast<ResultKind>(i)) {
      case ResultKind::kWhite:
        outputs_[i].bytes = EncodeListText(results.white, code_page);
        break;
      case ResultKind::kBlack:
        outputs_[i].bytes = EncodeListText(results.black, code_page);
        break;
      case ResultKind::kReport:
        outputs_[i].bytes =
            EncodeReport(*results.report, report_format_, csv_separator_, site.report_links);
        break;
      case ResultKind::kSiteList:
        outputs_[i].bytes = site.site_list;
        break;
    }
  }));
  SaveTogether(outputs_, threads);
}

}  // namespace tessarin
