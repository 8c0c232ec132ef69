// tessarin-check: the check of an expected list against a site list, run from
// the command line on list files.
//
//   tessarin-check [OPTIONS] SITE_LIST EXPECTED_LIST
//
// Loads both lists, reduces every line to its host, sorts the expected
// entries into the White List (found within some site entry) and the Black
// List (found in none), and saves the lists asked for, and the report (see
// tessarin/report.h) when asked for it.
#ifndef TESSARIN_CLI_CHECK_COMMAND_H_
#define TESSARIN_CLI_CHECK_COMMAND_H_

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "progress_bar.h"

namespace tessarin::cli {

// Exit statuses; a --crawl that an interrupt stopped gives its status,
// kInterruptedStatus (SIGINT, Ctrl+C) or kTerminatedStatus (SIGTERM) of
// cmdline/crawl_status.h, with or without --partial.
inline constexpr int kAllFound = 0;      // the Black List is empty
inline constexpr int kSomeMissing = 1;   // the Black List is not
inline constexpr int kFailed = 2;        // bad command line, unreadable or unwritable file

// Runs the command with `args` (the arguments without the program name).
// `in` serves the input list named "-", `out` the result list saved to "-" and
// the help and version texts; `err` gets the counts, messages and the
// progress bar. Returns the exit status.
int RunCheck(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, const cmdline::ProgressSettings& progress = {});

}  // namespace tessarin::cli

#endif  // TESSARIN_CLI_CHECK_COMMAND_H_
