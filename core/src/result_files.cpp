#include "tessarin/result_files.h"

#include <stdexcept>
#include <variant>

#include "tessarin/list_file.h"

namespace tessarin {

void PreparedTarget::Prepare(const ResultTarget& target) {
  if (const auto* path = std::get_if<std::filesystem::path>(&target)) {
    file.emplace(*path);
  } else {
    writer = std::get<ListWriter>(target);
  }
}

void SaveTogether(std::span<PreparedTarget> targets) {
  for (PreparedTarget& target : targets) {
    if (target.file) target.file->Write(target.bytes);
  }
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
                       const SiteResults& site) {
  PreparedTarget& report = outputs_[static_cast<std::size_t>(ResultKind::kReport)];
  const bool report_asked = report.Asked();
  if (report_asked && !results.report) {
    throw std::logic_error("the run made no report to save");
  }
  const LinkList* lists[] = {&results.white, &results.black};
  for (std::size_t i = 0; i < std::size(lists); ++i) {
    if (outputs_[i].Asked()) {
      outputs_[i].bytes = EncodeListText(*lists[i], code_page);
    }
  }
  if (report_asked) {
    report.bytes =
        EncodeReport(*results.report, report_format_, csv_separator_, site.report_links);
  }
  PreparedTarget& site_list = outputs_[static_cast<std::size_t>(ResultKind::kSiteList)];
  if (site_list.Asked()) site_list.bytes = site.site_list;
  SaveTogether(outputs_);
}

}  // namespace tessarin
