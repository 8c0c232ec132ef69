// StopOnInterrupt on Windows: Ctrl+C and Ctrl+Break.
#include <windows.h>

#include "crawl_status.h"

namespace tessarin::cmdline {
namespace {

CrawlStatus* g_status = nullptr;

// Registered after the one that removes temporary files, so called first:
// the first event stops the crawl; a second one goes on to that handler.
BOOL WINAPI StopCrawl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_status->Stopped()) return FALSE;
  g_status->Interrupt(kInterruptedStatus);  // as Ctrl+C gives in a POSIX shell
  return TRUE;
}

}  // namespace

StopOnInterrupt::StopOnInterrupt(CrawlStatus& status) {
  g_status = &status;
  SetConsoleCtrlHandler(StopCrawl, TRUE);
}

StopOnInterrupt::~StopOnInterrupt() { SetConsoleCtrlHandler(StopCrawl, FALSE); }

}  // namespace tessarin::cmdline
