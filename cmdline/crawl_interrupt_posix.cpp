// StopOnInterrupt on Linux: SIGINT and SIGTERM.
#include <signal.h>

#include "crawl_status.h"

namespace tessarin::cmdline {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

CrawlStatus* g_status = nullptr;
struct sigaction g_previous[2];  // for kSignals

extern "C" void StopCrawl(int signal_number) {
  if (!g_status->Stopped()) {
    // As shells give the status of a process that the signal ended.
    g_status->Interrupt(128 + signal_number);
    return;
  }
  ::sigaction(signal_number, &g_previous[signal_number == SIGINT ? 0 : 1], nullptr);
  ::raise(signal_number);
}

}  // namespace

StopOnInterrupt::StopOnInterrupt(CrawlStatus& status) {
  g_status = &status;
  for (int i = 0; i < 2; ++i) {
    struct sigaction stopping {};
    stopping.sa_handler = StopCrawl;
    sigemptyset(&stopping.sa_mask);
    ::sigaction(kSignals[i], &stopping, &g_previous[i]);
    // One that is ignored (a background job) stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  }
}

StopOnInterrupt::~StopOnInterrupt() {
  for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

}  // namespace tessarin::cmdline
