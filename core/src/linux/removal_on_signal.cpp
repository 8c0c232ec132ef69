#include "removal_on_signal.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "tessarin/pending_file.h"

namespace tessarin {
namespace {

constexpr int kSlots = 16;
struct Slot {
  std::atomic<bool> used{false};
  std::atomic<bool> ready{false};
  char path[PATH_MAX];
};
Slot slots[kSlots];

extern "C" void RemoveAndRaise(int signal_number) {
  for (Slot& slot : slots) {
    if (slot.ready.load()) ::unlink(slot.path);
  }
  // The handler was reset on entry: the signal now takes its usual course
  // once this handler returns.
  ::raise(signal_number);
}

}  // namespace

namespace internal {

int ClaimSlot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool free = false;
    if (slots[i].used.compare_exchange_strong(free, true)) {
      std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
      slots[i].ready.store(true);
      return i;
    }
  }
  return -1;
}

void ReleaseSlot(int slot) {
  if (slot < 0) return;
  slots[slot].ready.store(false);
  slots[slot].used.store(false);
}

}  // namespace internal

void RemovePendingFilesOnSignals() {
  for (int signal_number : internal::kRemovingSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction removing {};
    removing.sa_handler = RemoveAndRaise;
    sigemptyset(&removing.sa_mask);
    removing.sa_flags = SA_RESETHAND;
    ::sigaction(signal_number, &removing, nullptr);
  }
}

}  // namespace tessarin
