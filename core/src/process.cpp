#include "tessarin/process.h"

#include <string>
#include <utility>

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

void SaveResults(const ResultLists& results, const std::optional<ResultTarget>& white,
                 const std::optional<ResultTarget>& black, const CodePage& code_page) {
  struct Save {
    const ResultTarget* target;
    std::string bytes;
  };
  std::vector<Save> saves;
  for (const auto& [list, target] : {std::pair{&results.white, &white}, {&results.black, &black}}) {
    if (*target) saves.push_back(Save{&**target, EncodeListText(*list, code_page)});
  }
  for (const Save& save : saves) {
    if (const auto* path = std::get_if<std::filesystem::path>(save.target)) {
      ReplaceFile(*path, save.bytes);
    }
  }
  for (const Save& save : saves) {
    if (const auto* writer = std::get_if<ListWriter>(save.target)) (*writer)(save.bytes);
  }
}

}  // namespace tessarin
