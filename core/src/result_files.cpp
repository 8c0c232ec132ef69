#include "tessarin/result_files.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <vector>

#include "grains.h"
#include "parallel.h"
#include "tessarin/errors.h"
#include "tessarin/list_file.h"

namespace tessarin {
namespace {

// The descriptor of standard output, which "-" names for a result.
constexpr int kStandardOutput = 1;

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

// The error of a standard output that cannot be written, with the
// system's reason for `error` when there is one.
// Returns the text that says standard output failed with the error number
// `error` (0: the system gave no reason), in `language`.
std::string OutputErrorText(Language language, int error) {
  std::string text = Text(language, Message::kErrorWritingOutput);
  if (error != 0) text += ": " + SystemErrorReason(language, ErrnoError(error));
  return text;
}

std::runtime_error OutputError(int error) {
  return std::runtime_error(OutputErrorText(CurrentLanguage(), error));
}

// Returns `options`, two or more, as a message lists them: "--a and --b",
// "--a, --b and --c".
std::string Listed(std::span<const std::string_view> options) {
  std::string all_but_last;
  for (std::size_t i = 0; i + 1 < options.size(); ++i) {
    if (i > 0) all_but_last += ", ";
    all_but_last += options[i];
  }
  return Text(Message::kOptionsAnd, {all_but_last, options.back()});
}

}  // namespace

std::optional<std::string> OutputFailure(std::ostream& out, std::string_view bytes,
                                         Language language) {
  if (!out) return OutputErrorText(language, EBADF);
  errno = 0;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) return OutputErrorText(language, errno);
  return std::nullopt;
}

void WriteToOutput(std::ostream& out, std::string_view bytes) {
  if (std::optional<std::string> failure = OutputFailure(out, bytes, CurrentLanguage())) {
    throw std::runtime_error(std::move(*failure));
  }
}

ResultFiles::ResultFiles(std::span<const ResultOption> results, std::ostream& out,
                         std::span<const RunInput> inputs)
    : targets_(results.size()), out_(out) {
  for (std::size_t i = 0; i < results.size(); ++i) {
    Target& target = targets_[i];
    target.option = results[i].option;
    if (!results[i].value) continue;
    target.asked = true;
    target.value = *results[i].value;
    target.on_output = target.value == "-";
    if (target.on_output) {
      if (!out) throw OutputError(EBADF);  // closed: refused before the run
    } else {
      target.file.emplace(PathFromArgument(target.value));
    }
  }
  RefuseSharedOutput();
  RefuseSameFiles(inputs);
}

void ResultFiles::RefuseSharedOutput() const {
  std::vector<std::size_t> on_output = WritingInto(kStandardOutput);
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    if (targets_[i].on_output) on_output.push_back(i);
  }
  if (on_output.size() < 2) return;
  // The options named run from the first result up to the last one there.
  std::size_t last = 0;
  for (const std::size_t i : on_output) last = std::max(last, i);
  std::vector<std::string_view> options;
  for (std::size_t i = 0; i <= last; ++i) options.push_back(targets_[i].option);
  throw UsageError(Text(Message::kOneOnOutput, {Listed(options)}));
}

void ResultFiles::RefuseSameFiles(std::span<const RunInput> inputs) const {
  if (const auto same = SameFile()) {
    const Target& first = targets_[same->first];
    throw UsageError(Text(Message::kSameResultFile, {first.option, targets_[same->second].option,
                                                     QuotedName(first.value, '\'')}));
  }
  for (const RunInput& input : inputs) {
    if (input.value == "-" || input.value.empty()) continue;
    if (const auto i = Replacing(PathFromArgument(input.value))) {
      throw UsageError(Text(input.refusal, {targets_[*i].option, QuotedName(input.value, '\'')}));
    }
  }
}

std::vector<std::size_t> ResultFiles::WritingInto(int fd) const {
  std::vector<std::size_t> results;
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    if (targets_[i].file && targets_[i].file->WritesInto(fd)) results.push_back(i);
  }
  return results;
}

std::optional<std::pair<std::size_t, std::size_t>> ResultFiles::SameFile() const {
  for (std::size_t a = 0; a < targets_.size(); ++a) {
    for (std::size_t b = a + 1; b < targets_.size(); ++b) {
      if (targets_[a].file && targets_[b].file && targets_[a].file->SameFileAs(*targets_[b].file)) {
        return std::pair(a, b);
      }
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> ResultFiles::Replacing(const std::filesystem::path& path) const {
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    if (targets_[i].file && targets_[i].file->Replaces(path)) return i;
  }
  return std::nullopt;
}

void ResultFiles::Save(const std::function<std::string(std::size_t i)>& bytes, unsigned threads,
                       std::span<const std::size_t> lines) {
  try {
    // Made side by side where they are large.
    std::vector<std::size_t> work(targets_.size(), 0);
    for (std::size_t i = 0; i < targets_.size() && i < lines.size(); ++i) {
      if (targets_[i].asked) work[i] = lines[i];
    }
    RethrowFirst(SideBySide(work, internal::kEncodeGrainLines, threads, [&](std::size_t i) {
      if (targets_[i].asked) targets_[i].bytes = bytes(i);
    }));
    // Into the temporary files, side by side where they are large; then
    // each flushed to disk, one after the other once all are written, which
    // waits no longer than flushing them side by side on threads of their
    // own.
    for (std::size_t i = 0; i < targets_.size(); ++i) {
      work[i] = targets_[i].file ? targets_[i].bytes.size() : 0;
    }
    std::vector<std::exception_ptr> failures =
        SideBySide(work, internal::kWriteGrainBytes, threads, [&](std::size_t i) {
          if (targets_[i].file) targets_[i].file->WriteUnflushed(targets_[i].bytes);
        });
    for (std::size_t i = 0; i < targets_.size(); ++i) {
      if (!targets_[i].file || failures[i]) continue;
      try {
        targets_[i].file->Flush();
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
    RethrowFirst(failures);
    // Streams first: one that fails (a full disk, a closed pipe) finds
    // every file as it was, and so leaves it.
    for (Target& target : targets_) {
      if (target.file && target.file->WritesThrough()) target.file->Commit();
      if (target.on_output) WriteToOutput(out_, target.bytes);
    }
    for (Target& target : targets_) {
      if (target.file && !target.file->WritesThrough()) target.file->Commit();
    }
  } catch (...) {
    for (Target& target : targets_) target.file.reset();  // their temporary files go
    throw;
  }
}

void SaveResultLists(ResultFiles& files, const ResultLists& results,
                     const ResultEncoding& encoding, unsigned threads) {
  if (files.Asked(static_cast<std::size_t>(ResultKind::kReport)) && !results.report) {
    throw std::logic_error("the run made no report to save");
  }
  // The lines each result encodes: the lists and the report by theirs; the
  // site list's bytes are only copied.
  const std::size_t lines[] = {static_cast<std::size_t>(results.white.Count()),
                               static_cast<std::size_t>(results.black.Count()),
                               results.report ? results.report->size() : 0, 0};
  files.Save(
      [&](std::size_t i) {
        switch (static_cast<ResultKind>(i)) {
          case ResultKind::kWhite:
            return EncodeListText(results.white, encoding.code_page);
          case ResultKind::kBlack:
            return EncodeListText(results.black, encoding.code_page);
          case ResultKind::kReport:
            return EncodeReport(*results.report, encoding.report_format, encoding.csv_separator,
                                encoding.report_links);
          case ResultKind::kSiteList:
            break;
        }
        return std::string(encoding.site_list);
      },
      threads, lines);
}

}  // namespace tessarin
