#include "tessarin/process.h"

#include <string>
#include <utility>
#include <variant>

#include "tessarin/classify.h"
#include "tessarin/list_file.h"
#include "tessarin/normalize.h"

namespace tessarin {
namespace {

RunProgress& NoProgress() {
  static RunProgress none;
  return none;
}

}  // namespace

ResultLists ProcessLists(LinkList& site, LinkList& expected, RunProgress& progress,
                         const ExpectedSearch& search) {
  progress.Start(static_cast<std::uint64_t>(site.Count()) +
                 2 * static_cast<std::uint64_t>(expected.Count()) + 1);
  const auto step = [&progress] { progress.Step(); };
  NormalizeList(site, step);
  NormalizeList(expected, step);
  step();
  // The search runs a while before its first step: a moment to redraw.
  progress.Idle();

  ResultLists results;
  const auto idle = [&progress] { progress.Idle(); };
  AppendResults(search(site, expected, idle), expected, results.white, results.black, step);
  return results;
}

ResultLists ProcessLists(LinkList& site, LinkList& expected, RunProgress& progress) {
  return ProcessLists(site, expected, progress, FindExpected);
}

ResultLists ProcessLists(LinkList& site, LinkList& expected) {
  return ProcessLists(site, expected, NoProgress());
}

ResultFiles::ResultFiles(const std::optional<ResultTarget>& white,
                         const std::optional<ResultTarget>& black) {
  const std::optional<ResultTarget>* targets[] = {&white, &black};
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    if (!*targets[i]) continue;
    if (const auto* path = std::get_if<std::filesystem::path>(&**targets[i])) {
      outputs_[i].file.emplace(*path);
    } else {
      outputs_[i].writer = std::get<ListWriter>(**targets[i]);
    }
  }
}

bool ResultFiles::SameFile() const {
  return outputs_[0].file && outputs_[1].file && outputs_[0].file->SameFileAs(*outputs_[1].file);
}

void ResultFiles::Save(const ResultLists& results, const CodePage& code_page) {
  const LinkList* lists[] = {&results.white, &results.black};
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    if (outputs_[i].file || outputs_[i].writer) {
      outputs_[i].bytes = EncodeListText(*lists[i], code_page);
    }
  }
  for (Output& output : outputs_) {
    if (output.file) output.file->Write(output.bytes);
  }
  for (Output& output : outputs_) {
    if (output.file && !output.file->WritesThrough()) output.file->Commit();
  }
  for (Output& output : outputs_) {
    if (output.file && output.file->WritesThrough()) output.file->Commit();
    if (output.writer) output.writer(output.bytes);
  }
}

}  // namespace tessarin
