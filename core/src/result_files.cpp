#include "tessarin/result_files.h"

#include <exception>
#include <stdexcept>
#include <variant>
#include <vector>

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

// Calls work(i) for every i of [0, count), side by side on up to `threads`
// threads (0: one per core); rethrows, once all are done, the failure of the
// first i that failed.
template <class Work>
void SideBySide(std::size_t count, unsigned threads, const Work& work) {
  std::vector<std::exception_ptr> failures(count);
  internal::ParallelFor(
      count, 1, threads,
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
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace

void SaveTogether(std::span<PreparedTarget> targets, unsigned threads) {
  // Into the temporary files, each flushed to disk, side by side.
  SideBySide(targets.size(), threads, [&](std::size_t i) {
    if (targets[i].file) targets[i].file->Write(targets[i].bytes);
  });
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
  // The results are encoded side by side too.
  SideBySide(outputs_.size(), threads, [&](std::size_t i) {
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
  });
  SaveTogether(outputs_, threads);
}

}  // namespace tessarin
