// What every command writes the same way: the answer to --help and
// --version, and the report of its failure.
//
//   try {
//     ...
//     if (line.help) return Answer(kProgram, Text(Message::kCollectHelp), out, err,
//                                  CurrentLanguage(), kFailed);
//     ...
//   } catch (...) {
//     return ReportFailure(kProgram, err, kFailed);
//   }
#ifndef TESSARIN_CMDLINE_COMMAND_OUTPUT_H_
#define TESSARIN_CMDLINE_COMMAND_OUTPUT_H_

#include <ostream>
#include <string>
#include <string_view>

#include "tessarin/messages.h"

namespace tessarin::cmdline {

// Returns what --version shows: "PROGRAM (Tessarin) VERSION" and a new line.
[[nodiscard]] std::string VersionText(std::string_view program);

// Writes `text`, the help or the version, to `out`, the program's standard
// output, and flushes it. Returns 0 when `out` took all of it; otherwise
// says so on `err` after "PROGRAM: ", with the system's reason, in
// `language`, and returns `failed`.
[[nodiscard]] int Answer(std::string_view program, std::string_view text, std::ostream& out,
                         std::ostream& err, Language language, int failed);

// Reports the exception being handled as `program` reports its failures,
// on `err`: a usage error with the line that points to --help, a stopped
// crawl (CrawlStoppedError, crawl_options.h), and any other error (whose
// message is finished: the core's and the commands' own) after
// "PROGRAM: ". Returns the exit status: the stop's for a stopped crawl,
// else `failed`. Call it only in a catch block.
[[nodiscard]] int ReportFailure(std::string_view program, std::ostream& err, int failed);

}  // namespace tessarin::cmdline

#endif  // TESSARIN_CMDLINE_COMMAND_OUTPUT_H_
