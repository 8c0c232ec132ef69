// tessarin-collect: see collect_command.h. SIGINT and SIGTERM stop the
// crawl (cli::StopOnInterrupt; what is found is saved with --partial).
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "collect_command.h"
#include "tessarin/pending_file.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::signal(SIGXFSZ, SIG_IGN);
  tessarin::RemovePendingFilesOnSignals();

  const tessarin::cli::ProgressSettings progress = tessarin::cli::ProgressOnStandardError();
  if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) std::cout.setstate(std::ios::badbit);

  tessarin::cli::CrawlStatus status(std::cerr, progress);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tessarin::collect::RunCollect(args, std::cout, std::cerr, status);
}
