// tessarin-collect: see collect_command.h. SIGINT and SIGTERM stop the
// crawl (what is found is saved with --partial); a second one ends the
// process as it would have, leaving no temporary file behind.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "collect_command.h"
#include "tessarin/pending_file.h"

namespace {

tessarin::collect::CrawlStatus* g_status = nullptr;
struct sigaction g_previous[2];  // for SIGINT, SIGTERM

extern "C" void StopCrawl(int signal_number) {
  if (!g_status->Stopped()) {
    g_status->Stop();
    return;
  }
  const struct sigaction& previous = g_previous[signal_number == SIGINT ? 0 : 1];
  ::sigaction(signal_number, &previous, nullptr);
  ::raise(signal_number);
}

void StopCrawlOnSignals(tessarin::collect::CrawlStatus& status) {
  g_status = &status;
  const int signals[] = {SIGINT, SIGTERM};
  for (int i = 0; i < 2; ++i) {
    struct sigaction stopping {};
    stopping.sa_handler = StopCrawl;
    sigemptyset(&stopping.sa_mask);
    ::sigaction(signals[i], &stopping, &g_previous[i]);
    // One that is ignored (a background job) stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) ::sigaction(signals[i], &g_previous[i], nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::signal(SIGXFSZ, SIG_IGN);
  tessarin::RemovePendingFilesOnSignals();

  const tessarin::cli::ProgressSettings progress = tessarin::cli::ProgressOnStandardError();
  if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) std::cout.setstate(std::ios::badbit);

  tessarin::collect::CrawlStatus status(std::cerr, progress);
  StopCrawlOnSignals(status);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tessarin::collect::RunCollect(args, std::cout, std::cerr, status);
}
