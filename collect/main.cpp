// tessarin-collect: see collect_command.h. The process is set up as every
// command's is (command_process.h). SIGINT and SIGTERM, or Ctrl+C and
// Ctrl+Break, stop the crawl (cmdline::StopOnInterrupt; what is found is
// saved with --partial).
#include <iostream>

#include "collect_command.h"
#include "command_process.h"
#include "crawl_status.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  tessarin::cmdline::CommandProcess process(argc, argv);
  tessarin::cmdline::CrawlStatus status(std::cerr, process.progress());
  return tessarin::collect::RunCollect(process.args(), std::cout, std::cerr, status);
}
