// The processing run of the window, toolkit-neutral: the refusal of missing
// or equal list paths, the reading of both lists, the run itself with its
// progress, the counts and messages that end it, and the evidence it leaves
// for the result boxes' context menu. Each TForm1 is a RunView: it shows
// what the run asks and nothing more.
#ifndef TESSARIN_WINDOW_LISTRUN_H_
#define TESSARIN_WINDOW_LISTRUN_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "RunEvidence.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"

namespace tessarin::window {

// What a run needs of its window.
class RunView {
 public:
  // Turns the user's commands off (the buttons and the path fields, and the
  // result boxes read-only) while a run lasts, and on again after it.
  virtual void SetRunning(bool running) = 0;
  // Shows the busy cursor over the whole program (true), or takes it away
  // so that the window under the pointer shows its own at once (false).
  virtual void SetBusyCursor(bool busy) = 0;
  // Handles every event pending for the program's windows, then returns.
  virtual void HandlePendingEvents() = 0;
  // Shows `text` in an information message box with one OK button,
  // captioned with the window's caption, modal to the window.
  virtual void ShowMessage(std::u16string_view text) = 0;

  // Shows the progress bar, its range 0 .. `maximum`, at 0.
  virtual void ShowProgress(int maximum) = 0;
  virtual void SetProgressPosition(int position) = 0;
  virtual void HideProgress() = 0;

  // Puts `white` into the White List box and `black` into the Black List
  // box, each replacing what the box held. What takes long for long lists
  // is done away from the window's thread where the toolkit allows it, in
  // pieces where it does not, `handle_events` being called meanwhile (see
  // AwaitHandlingEvents).
  virtual void SetResults(tessarin::LinkList white, tessarin::LinkList black,
                          const std::function<void()>& handle_events) = 0;
  // Returns the number of lines the White List box (`white`) or the Black
  // List box holds as a list (LinkList::Count of its lines).
  [[nodiscard]] virtual tessarin::LinkList::Index ResultCount(bool white) const = 0;
  // Shows the two count texts in the status bar's panels 1 and 2.
  virtual void ShowCountTexts(std::u16string_view white, std::u16string_view black) = 0;

  // Returns the file path that a path field's text `typed` names.
  [[nodiscard]] virtual std::filesystem::path FilePath(std::u16string_view typed) const = 0;

 protected:
  ~RunView() = default;
};

// The largest count that the status bar must show whole.
inline constexpr tessarin::LinkList::Index kLargestShownCount = 10'000'000;

// Returns the status bar's text for `count` lines of the White List
// (`white`) or of the Black List.
[[nodiscard]] std::u16string CountText(bool white, tessarin::LinkList::Index count);

class ListRun {
 public:
  // A run shown in `view`. List files without a byte-order mark are read,
  // and results saved, in `code_page`. `view` must outlive this object.
  ListRun(RunView& view, tessarin::CodePage code_page);

  // Runs the check on the files whose paths the user typed or chose:
  // `site_path` the site list's, `expected_path` the expected list's. Refuses
  // missing or equal paths with a message; shows the results, their counts
  // and a message at the end. A failure (a list that cannot be read, no
  // memory) is thrown on once the window is as the run found it, or with
  // the results emptied and counted when it came after the run had begun.
  void Run(std::u16string_view site_path, std::u16string_view expected_path);

  // Returns whether a run is in progress.
  [[nodiscard]] bool Running() const { return running_; }
  // Shows the counts of the result boxes in the status bar.
  void ShowCounts();
  // Saves `lines` (what a result box holds now) to `path` in the code page
  // of the list files, as LinkList::SaveToFile does: a file that cannot be
  // written is a tessarin::FileError, the old file left as it was.
  void SaveList(const tessarin::LinkList& lines, const std::filesystem::path& path) const;

  // Returns whether the last run's evidence may be asked for now: there was
  // a run, and none is in progress.
  [[nodiscard]] bool OffersEvidence() const { return !running_ && evidence_.HasRun(); }
  // Returns the text that explains a line of the White List box (`white`) or
  // of the Black List box: `line` as the run put it there, or nothing for a
  // line the user has typed or changed since.
  [[nodiscard]] std::u16string Explain(const std::optional<std::u16string>& line, bool white) {
    return evidence_.Explain(line, white);
  }
  // Takes the site list collected last (see RunEvidence::KnowCollectedSite).
  void KnowCollectedSite(CollectedSite site) { evidence_.KnowCollectedSite(std::move(site)); }
  // Saves the last run's report to `path` as CSV, its fields separated by
  // `separator`. Requires OffersEvidence().
  void SaveReport(const std::filesystem::path& path, char separator);

  // Test seam: `hook` is called at every step of a run with the number of
  // steps done, after the progress bar has moved; a test throws from it to
  // make a run fail part-way.
  void SetStepHook(std::function<void(std::uint64_t done)> hook) { step_hook_ = std::move(hook); }

 private:
  class Guard;
  class Progress;

  void StartProgress(std::uint64_t steps);
  void ProgressStep();
  void HandlePendingEvents();
  void HandlePendingEventsNowAndThen();

  RunView& view_;
  const tessarin::CodePage code_page_;
  bool running_ = false;
  // The working copies of the site list and the expected list (the design's
  // Memo3 and Memo4), which a run leaves normalised; never shown.
  tessarin::LinkList site_;
  tessarin::LinkList expected_;
  // Why the entries of the last run went where they did.
  RunEvidence evidence_;

  // Progress of the current run. The bar counts in units of `progress_unit_`
  // steps, more than one only for lists too long for the bar's range.
  std::uint64_t progress_done_ = 0;
  std::uint64_t progress_unit_ = 1;
  int progress_maximum_ = 0;
  std::chrono::steady_clock::time_point events_handled_;
  std::function<void(std::uint64_t done)> step_hook_;
};

}  // namespace tessarin::window

#endif  // TESSARIN_WINDOW_LISTRUN_H_
