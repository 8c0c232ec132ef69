// The window's close asked for while a run or a collection of a site's links
// is in progress, toolkit-neutral: a run goes on to its end and the window
// closes after it; a collection first asks whether to stop, and the window
// closes once it has ended if the user says so, or stays as it was.
//
//   if (form.Running()) closing.Ask();    // the close, refused for now
//   ...
//   if (closing.Due()) CloseTheWindow();  // after every command's handler
#ifndef TESSARIN_WINDOW_PENDINGCLOSE_H_
#define TESSARIN_WINDOW_PENDINGCLOSE_H_

#include <utility>

#include "ListRun.h"
#include "SiteCollection.h"

namespace tessarin::window {

class PendingClose {
 public:
  // The closes of a window that runs `run` and `collection`; both must
  // outlive this object.
  PendingClose(const ListRun& run, SiteCollection& collection)
      : run_(run), collection_(collection) {}

  // A close asked for while a run or a collection is in progress: kept for
  // when the run ends; for a collection, kept if the user answers that it
  // is to stop (SiteCollection::AskToStopForClosing), forgotten otherwise.
  void Ask() { asked_ = !collection_.Running() || collection_.AskToStopForClosing(); }

  // Returns whether the window is to close now: a close was kept, and
  // nothing is in progress any more. The close is forgotten then.
  [[nodiscard]] bool Due() {
    return !run_.Running() && !collection_.Running() && std::exchange(asked_, false);
  }

 private:
  const ListRun& run_;
  SiteCollection& collection_;
  bool asked_ = false;
};

}  // namespace tessarin::window

#endif  // TESSARIN_WINDOW_PENDINGCLOSE_H_
