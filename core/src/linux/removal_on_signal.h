// Temporary files that a terminating signal removes (PendingFile,
// RemovePendingFilesOnSignals): a fixed table of their paths, so that the
// signal handler touches nothing but atomics, plain characters and unlink().
#ifndef TESSARIN_CORE_SRC_LINUX_REMOVAL_ON_SIGNAL_H_
#define TESSARIN_CORE_SRC_LINUX_REMOVAL_ON_SIGNAL_H_

#include <signal.h>

#include <string>

namespace tessarin::internal {

// The signals that remove the temporary files: those that end a process
// which a user or a closed pipe stops.
inline constexpr int kRemovingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Enters `path` among the files a terminating signal removes and returns its
// place, or -1 when the table is full or the path too long for it (the file
// is then merely not removed by a signal).
int ClaimSlot(const std::string& path);

// Takes the file at place `slot` (-1: none) out of the table.
void ReleaseSlot(int slot);

// Blocks the signals that remove temporary files for as long as it lives,
// so that a file is never created without its slot.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : kRemovingSignals) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_LINUX_REMOVAL_ON_SIGNAL_H_
